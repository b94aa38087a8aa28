#include "deck/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ZipArchive OpenZip(const std::string& path, std::string& error) {
  // Opened here first, so that a file that cannot be read says why in the system's words.
  const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat status;
  if (handle < 0 || fstat(handle, &status) != 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    if (handle >= 0) close(handle);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    close(handle);
    error = S_ISDIR(status.st_mode) ? "is a directory, not a deck"
                                    : "is not a regular file: a zip archive is read from a file";
    return nullptr;
  }
  int code = 0;
  zip_t* archive = zip_fdopen(handle, ZIP_RDONLY, &code);  // takes the handle when it opens
  if (!archive) {
    close(handle);
    zip_error_t reason;
    zip_error_init_with_code(&reason, code);
    error = code == ZIP_ER_NOZIP
                ? std::string("is not a zip archive")
                : std::string("cannot be read as a zip archive: ") + zip_error_strerror(&reason);
    zip_error_fini(&reason);
  }
  return ZipArchive(archive);
}

std::vector<std::string> ZipEntryNames(zip_t* archive) {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    if (const char* name = zip_get_name(archive, index, 0)) names.emplace_back(name);
  }
  return names;
}

bool HasZipEntry(zip_t* archive, const std::string& name) {
  return zip_name_locate(archive, name.c_str(), 0) >= 0;
}

ZipEntry OpenZipEntry(zip_t* archive, const std::string& name, std::string& error) {
  ZipEntry entry(zip_fopen(archive, name.c_str(), 0));
  if (!entry) error = "has no " + name + " (" + zip_strerror(archive) + ")";
  return entry;
}

bool ReadZipEntry(zip_t* archive, const std::string& name, std::size_t limit, std::string& text,
                  std::string& error) {
  zip_stat_t status;
  if (zip_stat(archive, name.c_str(), 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE)) {
    error = "has no " + name;
    return false;
  }
  if (status.size > limit) {
    error = name + " is larger than " + std::to_string(limit >> 20) + " MB: refused";
    return false;
  }
  ZipEntry entry = OpenZipEntry(archive, name, error);
  if (!entry) return false;
  text.resize(status.size);
  std::size_t done = 0;
  while (done < text.size()) {
    const zip_int64_t got = zip_fread(entry.get(), text.data() + done, text.size() - done);
    if (got <= 0) {
      error = name + " is damaged: " + (got < 0 ? zip_file_strerror(entry.get()) : "it ends early");
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}
