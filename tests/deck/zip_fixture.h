// Zip archives written by the tests themselves through libzip: packages and spreadsheets.
#pragma once

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct ZipFixtureEntry {
  std::string Name;
  std::string Bytes;
  bool Stored = false;  // kept uncompressed, as an OpenDocument's mimetype must be
};

// Writes the entries, in order, as the zip archive at path.
inline void WriteZip(const std::string& path, const std::vector<ZipFixtureEntry>& entries) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const ZipFixtureEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.Bytes.data(), entry.Bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add failed");
    if (entry.Stored) zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

// Rewrites the uncompressed size the archive at path declares for the entry (in its local
// header and its central directory entry), as a lying archive would.
inline void DeclareZipSize(const std::string& path, const std::string& name, std::uint32_t size) {
  std::string bytes;
  {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), {});
  }
  int patched = 0;
  // A local header (PK\3\4) names the entry 30 bytes in and its size 22 bytes in; a central
  // one (PK\1\2) 46 and 24 bytes in.
  for (const auto& [signature, nameAt, sizeAt] :
       {std::tuple{std::string("PK\3\4"), 30, 22}, std::tuple{std::string("PK\1\2"), 46, 24}}) {
    for (std::size_t at = 0; (at = bytes.find(signature, at)) != std::string::npos; ++at) {
      if (bytes.compare(at + nameAt, name.size(), name) != 0) continue;
      std::memcpy(bytes.data() + at + sizeAt, &size, sizeof size);  // little-endian
      ++patched;
    }
  }
  if (patched != 2) throw std::runtime_error("entry not found in the archive");
  std::ofstream(path, std::ios::binary) << bytes;
}
