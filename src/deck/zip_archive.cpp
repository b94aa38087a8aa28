#include "deck/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// brings take most of a millisecond of every start-up, archive or not. Failure says why it
// could not be loaded; the functions are there once an archive is open.
struct ZipLibrary {
  ZipLibrary() {
    bool found = Library.Open(XEL_ZIP_SONAME, Failure);
#define XEL_ZIP_FIND(name) found = found && Library.Find(#name, Functions.name, Failure);
    XEL_ZIP_FUNCTIONS(XEL_ZIP_FIND)
#undef XEL_ZIP_FIND
    Loaded = found;
  }
  SharedLibrary Library;
  ZipFunctions Functions;
  std::string Failure;
  bool Loaded = false;
};

const ZipLibrary& Zip() {
  static const ZipLibrary zip;
  return zip;
}

}  // namespace

struct ZipStream {
  zip_file_t* File;
  std::uint64_t Declared;  // the uncompressed size the archive gives
  std::uint64_t Done = 0;  // what was read of it
  std::string Error;       // set when the entry holds more than it declares
};

void ZipArchiveCloser::operator()(zip_t* archive) const { Zip().Functions.zip_discard(archive); }

void ZipEntryCloser::operator()(ZipStream* entry) const {
  Zip().Functions.zip_fclose(entry->File);
  delete entry;
}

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
  const ZipLibrary& library = Zip();
  if (!library.Loaded) {
    close(handle);
    error = "cannot be read: reading a zip archive " + library.Failure;
    return nullptr;
  }
  const ZipFunctions* const zip = &library.Functions;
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
  const zip_int64_t count = Zip().Functions.zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    if (const char* name = Zip().Functions.zip_get_name(archive, index, 0))
      names.emplace_back(name);
  }
  return names;
}

bool HasZipEntry(zip_t* archive, const std::string& name) {
  return Zip().Functions.zip_name_locate(archive, name.c_str(), 0) >= 0;
}

ZipEntry OpenZipEntry(zip_t* archive, const std::string& name, std::string& error) {
  std::uint64_t size = 0;
  zip_file_t* file = ZipEntrySize(archive, name, size)
                         ? Zip().Functions.zip_fopen(archive, name.c_str(), 0)
                         : nullptr;
  if (!file) {
    error = "has no " + name + " (" + Zip().Functions.zip_strerror(archive) + ")";
    return nullptr;
  }
  return ZipEntry(new ZipStream{file, size, 0, {}});
}

zip_int64_t ReadZipStream(ZipStream* entry, void* into, std::size_t size) {
  // At most one byte past the declared size is asked for: enough to tell that it lies.
  const std::uint64_t left = entry->Declared - std::min(entry->Done, entry->Declared) + 1;
  const zip_int64_t got =
      Zip().Functions.zip_fread(entry->File, into, std::min<std::uint64_t>(size, left));
  if (got <= 0) return got;
  entry->Done += static_cast<std::uint64_t>(got);
  if (entry->Done > entry->Declared) {
    entry->Error = "it holds more than the " + std::to_string(entry->Declared) +
                   " bytes the archive declares for it";
    return -1;
  }
  return got;
}

const char* ZipStreamError(ZipStream* entry) {
  return entry->Error.empty() ? Zip().Functions.zip_file_strerror(entry->File)
                              : entry->Error.c_str();
}

bool ZipEntrySize(zip_t* archive, const std::string& name, std::uint64_t& size) {
  zip_stat_t status;
  if (Zip().Functions.zip_stat(archive, name.c_str(), 0, &status) != 0 ||
      !(status.valid & ZIP_STAT_SIZE)) {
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
