#include "deck/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/shared_library.h"

namespace {

// The libzip functions read through.
// clang-format off
#define XEL_ZIP_FUNCTIONS(X)                                                                 \
  X(zip_fdopen) X(zip_discard) X(zip_error_init_with_code) X(zip_error_strerror)             \
  X(zip_error_fini) X(zip_get_num_entries) X(zip_get_name) X(zip_name_locate) X(zip_fopen)   \
  X(zip_strerror) X(zip_stat) X(zip_fread) X(zip_file_strerror) X(zip_fclose)
// clang-format on

struct ZipFunctions {
#define XEL_ZIP_POINTER(name) decltype(&::name) name = nullptr;
  XEL_ZIP_FUNCTIONS(XEL_ZIP_POINTER)
#undef XEL_ZIP_POINTER
};

// libzip, loaded when the first archive is opened: linked, it and the cryptography library it
// brings take most of a millisecond of every start-up, archive or not. Null with a message when
// it cannot be loaded.
const ZipFunctions* LoadZip(std::string& error) {
  static SharedLibrary library;
  static ZipFunctions functions;
  static std::string failure;
  static const bool loaded = [] {
    bool found = library.Open(XEL_ZIP_SONAME, failure);
#define XEL_ZIP_FIND(name) found = found && library.Find(#name, functions.name, failure);
    XEL_ZIP_FUNCTIONS(XEL_ZIP_FIND)
#undef XEL_ZIP_FIND
    return found;
  }();
  if (!loaded) error = failure;
  return loaded ? &functions : nullptr;
}

// The functions, once an archive is open (and so the library loaded).
const ZipFunctions& Zip() {
  std::string unused;
  return *LoadZip(unused);
}

}  // namespace

void ZipArchiveCloser::operator()(zip_t* archive) const { Zip().zip_discard(archive); }

void ZipEntryCloser::operator()(zip_file_t* entry) const { Zip().zip_fclose(entry); }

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
  std::string failure;
  const ZipFunctions* const zip = LoadZip(failure);
  if (zip == nullptr) {
    close(handle);
    error = "cannot be read: reading a zip archive " + failure;
    return nullptr;
  }
  int code = 0;
  zip_t* archive = zip->zip_fdopen(handle, ZIP_RDONLY, &code);  // takes the handle when it opens
  if (!archive) {
    close(handle);
    zip_error_t reason;
    zip->zip_error_init_with_code(&reason, code);
    error = code == ZIP_ER_NOZIP ? std::string("is not a zip archive")
                                 : std::string("cannot be read as a zip archive: ") +
                                       zip->zip_error_strerror(&reason);
    zip->zip_error_fini(&reason);
  }
  return ZipArchive(archive);
}

std::vector<std::string> ZipEntryNames(zip_t* archive) {
  std::vector<std::string> names;
  const zip_int64_t count = Zip().zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    if (const char* name = Zip().zip_get_name(archive, index, 0)) names.emplace_back(name);
  }
  return names;
}

bool HasZipEntry(zip_t* archive, const std::string& name) {
  return Zip().zip_name_locate(archive, name.c_str(), 0) >= 0;
}

ZipEntry OpenZipEntry(zip_t* archive, const std::string& name, std::string& error) {
  ZipEntry entry(Zip().zip_fopen(archive, name.c_str(), 0));
  if (!entry) error = "has no " + name + " (" + Zip().zip_strerror(archive) + ")";
  return entry;
}

zip_int64_t ReadZipStream(zip_file_t* entry, void* into, std::size_t size) {
  return Zip().zip_fread(entry, into, size);
}

const char* ZipStreamError(zip_file_t* entry) { return Zip().zip_file_strerror(entry); }

bool ZipEntrySize(zip_t* archive, const std::string& name, std::uint64_t& size) {
  zip_stat_t status;
  if (Zip().zip_stat(archive, name.c_str(), 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE)) {
    return false;
  }
  size = status.size;
  return true;
}

bool ReadZipEntry(zip_t* archive, const std::string& name, std::size_t limit, std::string& text,
                  std::string& error) {
  std::uint64_t size = 0;
  if (!ZipEntrySize(archive, name, size)) {
    error = "has no " + name;
    return false;
  }
  if (size > limit) {
    error = name + " is larger than " + std::to_string(limit >> 20) + " MB: refused";
    return false;
  }
  ZipEntry entry = OpenZipEntry(archive, name, error);
  if (!entry) return false;
  text.resize(size);
  std::size_t done = 0;
  while (done < text.size()) {
    const zip_int64_t got = ReadZipStream(entry.get(), text.data() + done, text.size() - done);
    if (got <= 0) {
      error = name + " is damaged: " + (got < 0 ? ZipStreamError(entry.get()) : "it ends early");
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}
