// Zip archives written by the tests themselves through libzip: packages and spreadsheets.
#pragma once

#include <zip.h>

#include <list>
#include <stdexcept>
#include <string>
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
