// A directory tree made for one test in the system's temporary directory and removed after it,
// and a change of the working directory for the length of a test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

struct TemporaryTree {
  std::string Root;  // the tree's absolute Unix path, links resolved

  TemporaryTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "xel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Root = std::filesystem::canonical(pattern).string();
  }
  ~TemporaryTree() {
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
  TemporaryTree(const TemporaryTree&) = delete;
  TemporaryTree& operator=(const TemporaryTree&) = delete;

  // The Unix path of a name in the tree ("" for the tree itself).
  std::string Path(const std::string& relative = "") const {
    return relative.empty() ? Root : Root + "/" + relative;
  }
  // The same place as a DOS path of drive C:, "\" between the names.
  std::string DosPath(const std::string& relative = "") const {
    std::string path = "C:" + Path(relative);
    for (char& character : path) {
      if (character == '/') character = '\\';
    }
    return path;
  }
  void WriteFile(const std::string& relative, std::string_view content) const {
    std::ofstream file(Path(relative), std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  void MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
  }
};

// Makes the directory the working directory until the end of the scope.
struct WorkingDirectory {
  std::filesystem::path Saved = std::filesystem::current_path();
  explicit WorkingDirectory(const std::string& directory) {
    std::filesystem::current_path(directory);
  }
  ~WorkingDirectory() { std::filesystem::current_path(Saved); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
};
