// BuildFileList over large directories: 10,000 entries of every kind (1,000 subdirectories,
// 4,500 files matching the pattern, 4,500 others), and 10,000 files that all match.
#include <benchmark/benchmark.h>

#include <string>

#include "files/directory_scan.h"
#include "support/temporary_tree.h"

namespace {

// Times BuildFileList on two directories built under one shared temporary tree. Each directory is
// created on its first use, before the timed loop starts, and its path is then kept, so later
// calls of the same benchmark reuse it. ListRepeatedly checks every returned count.
const TemporaryTree& Tree() {
  static const TemporaryTree tree;
  return tree;
}

// Adding 10000 keeps the names equally long and in numeric order as text: entry 7 gives 10007,
// entry 4499 gives 14499.
std::string Numbered(const std::string& stem, int number, const std::string& extension) {
  return stem + std::to_string(10000 + number) + extension;
}

const std::string& MixedDirectory() {
  static const std::string path = [] {
    Tree().MakeDirectory("mixed");
    for (int entry = 0; entry < 1000; ++entry)
      Tree().MakeDirectory(Numbered("mixed/Dir", entry, ""));
    for (int entry = 0; entry < 4500; ++entry) {
      Tree().WriteFile(Numbered("mixed/quiz", entry, ".xel"), "");
      Tree().WriteFile(Numbered("mixed/notes", entry, ".txt"), "");
    }
    return Tree().DosPath("mixed");
  }();
  return path;
}

const std::string& MatchingDirectory() {
  static const std::string path = [] {
    Tree().MakeDirectory("matching");
    for (int entry = 0; entry < 10000; ++entry) {
      Tree().WriteFile(Numbered("matching/Question file ", entry, ".xel"), "");
    }
    return Tree().DosPath("matching");
  }();
  return path;
}

void ListRepeatedly(benchmark::State& state, const std::string& directory, int expected) {
  FileList list;
  for (auto _ : state) {
    // Built anew each round, since BuildFileList gets a path it may be able to change; this cost
    // is timed too.
    UserText path = UserText::FromCarried(directory);
    if (BuildFileList(path, "*.xel", list) != expected) state.SkipWithError("unexpected count");
  }
}

void BM_BuildFileListOfTenThousandEntries(benchmark::State& state) {
  // 1000 subdirectories, 4500 matches and one entry not created here: 5501; the .txt files must
  // not count.
  ListRepeatedly(state, MixedDirectory(), 1000 + 1 + 4500);
}
BENCHMARK(BM_BuildFileListOfTenThousandEntries)->Unit(benchmark::kMillisecond);

void BM_BuildFileListOfTenThousandMatchingFiles(benchmark::State& state) {
  ListRepeatedly(state, MatchingDirectory(), 10000 + 1);
}
BENCHMARK(BM_BuildFileListOfTenThousandMatchingFiles)->Unit(benchmark::kMillisecond);

}  // namespace
