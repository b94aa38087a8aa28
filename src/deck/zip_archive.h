// Reading zip archives (packages, spreadsheets) through libzip, loaded with the first archive:
// the archive opened read-only, an entry read whole when small or as a stream.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ZipArchiveCloser {
  void operator()(zip_t* archive) const;
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;

// An entry open for reading, with the size the archive declares for it.
struct ZipStream;
struct ZipEntryCloser {
  void operator()(ZipStream* entry) const;
};
using ZipEntry = std::unique_ptr<ZipStream, ZipEntryCloser>;

// Opens the archive read-only; null with a message ("is not a zip archive") when it cannot.
ZipArchive OpenZip(const std::string& path, std::string& error);

// The names of the archive's entries, in the archive's order.
std::vector<std::string> ZipEntryNames(zip_t* archive);

// Whether the archive holds the entry.
bool HasZipEntry(zip_t* archive, const std::string& name);

// The whole entry, when it holds at most limit bytes; false with a message when it is missing,
// larger or damaged.
bool ReadZipEntry(zip_t* archive, const std::string& name, std::size_t limit, std::string& text,
                  std::string& error);

// The entry opened for reading as a stream; null with a message when missing.
ZipEntry OpenZipEntry(zip_t* archive, const std::string& name, std::string& error);
// An entry opened as a stream: up to size bytes of it read into into (0 at its end, -1 on an
// error, which ZipStreamError names). An entry that inflates to more than the archive declares
// for it is an error as soon as it passes that size: nothing beyond it is inflated.
zip_int64_t ReadZipStream(ZipStream* entry, void* into, std::size_t size);
const char* ZipStreamError(ZipStream* entry);
// The entry's size, uncompressed; false when the archive has no such entry or does not say.
bool ZipEntrySize(zip_t* archive, const std::string& name, std::uint64_t& size);
