#include "platform/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/dos_paths.h"

// A directory being searched, with what the search looks for.
struct DiskSearch {
  DIR* Directory = nullptr;
  std::string Pattern;
  int Mask = 0;
  ~DiskSearch() {
    if (Directory != nullptr) closedir(Directory);
  }
};

namespace {

constexpr int DriveC = 2;

enum class EntryType { Other, Directory, File };

// What an entry is, links followed; the directory's entry type saves a look-up where it is
// known.
EntryType TypeOf(DIR* directory, const dirent& entry) {
  switch (entry.d_type) {
    case DT_DIR:
      return EntryType::Directory;
    case DT_REG:
      return EntryType::File;
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return EntryType::Other;
  }
  struct stat status {};
  if (fstatat(dirfd(directory), entry.d_name, &status, 0) != 0) return EntryType::Other;
  if (S_ISDIR(status.st_mode)) return EntryType::Directory;
  return S_ISREG(status.st_mode) ? EntryType::File : EntryType::Other;
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// A Unix path and a name in it; "" is the working directory.
std::string Joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + '/' + name;
}

const char* Openable(const std::string& directory) {
  return directory.empty() ? "." : directory.c_str();
}

// The Unix name in the directory that a DOS name stands for: the name itself when it is
// plain (it shows as itself) and the directory has it, else the entry shown as exactly that
// name, else one shown as it without regard to case (of several, the first in byte order, so
// that the choice does not depend on the order the directory keeps), else, for a caller that
// names a file by its Unix bytes, the name itself. Shown names come before Unix bytes: "é.xel"
// in UTF-8 is listed as the code page's byte 130, which upper-cased (144) or as a byte of its
// own may be the Unix name of another file.
std::optional<std::string> EntryNamed(const std::string& directory, const std::string& name) {
  if (name == "." || name == "..") return name;
  struct stat status {};
  const auto exists = [&] {
    return fstatat(AT_FDCWD, Joined(directory, name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  };
  const bool plain = ShownName(name).Carried() == name;
  if (plain && exists()) return name;
  DIR* stream = opendir(Openable(directory));
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> exact;
  std::optional<std::string> folded;
  while (const dirent* entry = readdir(stream)) {
    const UserText shown = ShownName(entry->d_name);
    std::optional<std::string>* found = nullptr;
    if (shown.Carried() == name) {
      found = &exact;
    } else if (SameNameIgnoringCase(shown.Carried(), name)) {
      found = &folded;
    }
    if (found != nullptr && (!*found || **found > entry->d_name)) *found = entry->d_name;
  }
  closedir(stream);
  if (exact) return exact;
  if (folded) return folded;
  if (!plain && exists()) return name;
  return std::nullopt;
}

// The Unix path of the first count names of the DOS path; no value when one is not found.
std::optional<std::string> UnixPathOf(const DosPath& path, std::size_t count) {
  if (!path.OnDriveC) return std::nullopt;
  std::string unixPath = path.FromRoot ? "/" : "";
  for (std::size_t index = 0; index < count; ++index) {
    const auto name = EntryNamed(unixPath, path.Names[index]);
    if (!name) return std::nullopt;
    unixPath = Joined(unixPath, *name);
  }
  return unixPath;
}

}  // namespace

int DiskCurrentDrive() { return DriveC; }

bool DiskCurrentDirectory(int drive, UserText& directory) {
  if (drive == 0) drive = DiskCurrentDrive() + 1;
  if (drive != DriveC + 1) return false;
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  const auto shown = DosDirectoryOf(buffer);
  if (!shown) return false;
  directory = *shown;
  return true;
}

bool FindFirstEntry(const UserText& spec, int attributeMask, SearchRecord& record) {
  record = SearchRecord{};
  const DosPath path = SplitDosPath(spec.Carried());
  if (path.Names.empty()) return false;
  const auto directory = UnixPathOf(path, path.Names.size() - 1);
  if (!directory) return false;
  DIR* stream = opendir(Openable(*directory));
  if (stream == nullptr) return false;
  record.Search = std::make_shared<DiskSearch>();
  record.Search->Directory = stream;
  record.Search->Pattern = path.Names.back();
  record.Search->Mask = attributeMask;
  return FindNextEntry(record);
}

bool FindNextEntry(SearchRecord& record) {
  DiskSearch* search = record.Search.get();
  if (search == nullptr) return false;
  while (const dirent* entry = readdir(search->Directory)) {
    if (IsDotEntry(entry->d_name)) continue;
    const bool hidden = entry->d_name[0] == '.';
    if (hidden && (search->Mask & HiddenAttribute) == 0) continue;
    UserText shown = ShownName(entry->d_name);
    if (!WildcardMatches(search->Pattern, shown.Carried())) continue;
    const EntryType kind = TypeOf(search->Directory, *entry);
    if (kind == EntryType::Other) continue;
    if (kind == EntryType::Directory && (search->Mask & DirectoryAttribute) == 0) continue;
    record.Attribute = (kind == EntryType::Directory ? DirectoryAttribute : ArchiveAttribute) |
                       (hidden ? HiddenAttribute : 0);
    record.Name = std::move(shown);
    return true;
  }
  record.Search.reset();
  return false;
}

int DiskOpenFile(const std::string& name) {
  const DosPath path = SplitDosPath(name);
  if (path.Names.empty()) return -1;
  const auto unixPath = UnixPathOf(path, path.Names.size());
  if (!unixPath) return -1;
  // Looked at before opening, so that a device or a FIFO is never opened at all; looked at
  // again after, in case the entry was replaced in between.
  struct stat status {};
  if (stat(unixPath->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  const int handle = open(unixPath->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) return -1;
  if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(handle);
    return -1;
  }
  return handle;
}

long DiskReadFile(int handle, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = read(handle, buffer, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno != EINTR) return -1;
  }
}

bool DiskRewindFile(int handle) { return lseek(handle, 0, SEEK_SET) == 0; }

HoleSkip DiskSkipHole(int handle) {
  const off_t position = lseek(handle, 0, SEEK_CUR);
  if (position < 0) return HoleSkip::Stayed;
  const off_t data = lseek(handle, position, SEEK_DATA);
  if (data < 0) {
    // No data from the position on: the rest is a hole, or the position is at or past what
    // the file system counts as the end (a /proc file reports a size of 0, whatever it
    // holds). Either way no text follows; the position is never moved back.
    return errno == ENXIO ? HoleSkip::DataEnded : HoleSkip::Stayed;
  }
  if (data > position) return HoleSkip::Skipped;
  if (data < position) lseek(handle, position, SEEK_SET);
  return HoleSkip::Stayed;
}

void DiskCloseFile(int handle) { close(handle); }
