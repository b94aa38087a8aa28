// The question file loader: a file of 1000 questions, and files of 100 MB without a line end
// (code page 437 text, UTF-8 text, and binary bytes); and the line reader alone over the file
// of 1000 questions, with and without the count of line feeds a checker asks for. Counters:
// "allocations" made by one load (counted by the global operator new below), and "max_rss_kB", the
// process's peak resident memory after the runs, which stays flat when the loader holds no more
// than its buffers.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <string>

#include "core/question_file.h"
#include "support/temporary_tree.h"

namespace {

std::atomic<long> Allocations{0};

long MaxResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A title and question lines of 30 to 70 characters, in no order, with comments between.
std::string QuestionLines(int count) {
  std::mt19937 random(7);
  std::string content = "Capitals, rivers and mountains of the world\r\n";
  for (int question = 0; question < count; ++question) {
    if (question % 10 == 0) content += "; section " + std::to_string(question / 10) + "\r\n";
    std::string text = "  What is the name of item " + std::to_string(random() % 100000);
    text += " : the answer " + std::string(random() % 40, 'a') + "\r\n";
    content += text;
  }
  return content;
}

const TemporaryTree& Tree() {
  static const TemporaryTree tree;
  return tree;
}

// Writes a file of the size in megabytes, made of the piece repeated, a megabyte at a time.
std::string LargeFile(const std::string& name, const std::string& piece, int megabytes) {
  const std::string path = Tree().Path(name);
  std::string block;
  while (block.size() < (1u << 20)) block += piece;
  block.resize(1u << 20);
  std::ofstream file(path, std::ios::binary);
  file << "Title\r\n";
  for (int index = 0; index < megabytes; ++index) file.write(block.data(), block.size());
  return path;
}

void LoadRepeatedly(benchmark::State& state, const std::string& path, int expected) {
  LoadQuestionFile(path);  // the first load sizes the strings of the database
  long allocations = 0;
  for (auto _ : state) {
    const long before = Allocations.load();
    const int count = LoadQuestionFile(path);
    allocations = Allocations.load() - before;
    if (count != expected) state.SkipWithError("unexpected question count");
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["max_rss_kB"] = static_cast<double>(MaxResidentKilobytes());
}

// With ten questions and with a thousand: the allocations of a load do not grow with the
// questions.
void BM_LoadQuestions(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string name = std::to_string(count) + ".xel";
  Tree().WriteFile(name, QuestionLines(count));
  LoadRepeatedly(state, Tree().Path(name), count);
}
BENCHMARK(BM_LoadQuestions)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A Japanese deck in UTF-8: kanji questions, kana answers with voiced kana (NFC-stable
// characters of a canonical decomposition), 1000 questions of 10 to 30 characters.
std::string JapaneseLines(int count) {
  const char* const kanji[] = {"\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE8\xAA\x9E", "\xE5\x8D\x98",
                               "\xE5\xAD\x97", "\xE6\xBC\xA2", "\xE7\x8A\xAC", "\xE7\x8C\xAB"};
  const char* const kana[] = {"\xE3\x81\x82", "\xE3\x81\x8C", "\xE3\x81\xAB", "\xE3\x81\xBB",
                              "\xE3\x82\x93", "\xE3\x81\x94", "\xE3\x83\x86", "\xE3\x83\xBC"};
  std::mt19937 random(7);
  std::string content =
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x8D\x98\xE8\xAA\x9E\r\n";
  for (int question = 0; question < count; ++question) {
    std::string text = "  " + std::to_string(question) + " ";
    for (unsigned i = 0; i < 4 + random() % 8; ++i) text += kanji[random() % 8];
    text += " : ";
    for (unsigned i = 0; i < 4 + random() % 12; ++i) text += kana[random() % 8];
    content += text + "\r\n";
  }
  return content;
}

void BM_LoadJapaneseQuestions(benchmark::State& state) {
  Tree().WriteFile("japanese.xel", JapaneseLines(1000));
  LoadRepeatedly(state, Tree().Path("japanese.xel"), 1000);
}
BENCHMARK(BM_LoadJapaneseQuestions)->Unit(benchmark::kMicrosecond);

// German, French and Spanish questions in UTF-8 (letters code page 437 has: ü, ß, é, ñ, ...),
// 1000 questions in the shape of QuestionLines; with ascii, the same words with each accented
// letter as its plain one: the loader should take the one about as long as the other.
std::string EuropeanLines(int count, bool ascii) {
  struct Word {
    const char* Accented;
    const char* Plain;
  };
  const Word words[] = {{"Br\xC3\xBC"
                         "cke",
                         "Brucke"},
                        {"Stra\xC3\x9F"
                         "e",
                         "Strasse"},
                        {"K\xC3\xB6nig", "Konig"},
                        {"\xC3\xA9t\xC3\xA9", "ete"},
                        {"ma\xC3\xAE"
                         "tre",
                         "maitre"},
                        {"gar\xC3\xA7on", "garcon"},
                        {"ma\xC3\xB1"
                         "ana",
                         "manana"},
                        {"coraz\xC3\xB3n", "corazon"},
                        {"\xC3\x84pfel", "Apfel"},
                        {"der", "der"},
                        {"la", "la"},
                        {"el", "el"}};
  std::mt19937 random(7);
  std::string content = ascii ? "Wortschatz, vocabulaire, vocabulario\r\n"
                              : "Wortschatz, vocabulaire, vocabulario \xC3\xBC\r\n";
  const auto append = [&](std::string& text, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      const Word& word = words[random() % std::size(words)];
      text += ' ';
      text += ascii ? word.Plain : word.Accented;
    }
  };
  for (int question = 0; question < count; ++question) {
    if (question % 10 == 0) content += "; section " + std::to_string(question / 10) + "\r\n";
    std::string text = "  " + std::to_string(question);
    append(text, 3 + random() % 5);
    text += " :";
    append(text, 1 + random() % 6);
    content += text + "\r\n";
  }
  return content;
}

void BM_LoadEuropeanQuestions(benchmark::State& state) {
  const bool ascii = state.range(0) != 0;
  const std::string name = ascii ? "european-ascii.xel" : "european.xel";
  Tree().WriteFile(name, EuropeanLines(1000, ascii));
  LoadRepeatedly(state, Tree().Path(name), 1000);
}
BENCHMARK(BM_LoadEuropeanQuestions)
    ->ArgName("ascii")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

void BM_LoadHundredMegabytesOfText(benchmark::State& state) {
  const std::string path = LargeFile("text.xel", "no line end here, ", 100);
  LoadRepeatedly(state, path, 0);
  state.SetBytesProcessed(state.iterations() * (100 << 20));
}
BENCHMARK(BM_LoadHundredMegabytesOfText)->Unit(benchmark::kMillisecond);

void BM_LoadHundredMegabytesOfUtf8(benchmark::State& state) {
  const std::string path = LargeFile("utf8.xel",
                                     "\xC3\x9C"
                                     "ber die Br\xC3\xBC"
                                     "cke gehen wir t\xC3\xA4glich, ",
                                     100);
  LoadRepeatedly(state, path, 0);
  state.SetBytesProcessed(state.iterations() * (100 << 20));
}
BENCHMARK(BM_LoadHundredMegabytesOfUtf8)->Unit(benchmark::kMillisecond);

void BM_LoadHundredMegabytesOfBinary(benchmark::State& state) {
  std::string piece;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 13 && byte != 26) piece += static_cast<char>(byte);
  }
  const std::string path = LargeFile("binary.xel", piece, 100);
  LoadRepeatedly(state, path, 1);  // one line, with a colon in it
  state.SetBytesProcessed(state.iterations() * (100 << 20));
}
BENCHMARK(BM_LoadHundredMegabytesOfBinary)->Unit(benchmark::kMillisecond);

void BM_ReadLines(benchmark::State& state) {
  Tree().WriteFile("lines.xel", QuestionLines(1000));
  const std::string path = Tree().Path("lines.xel");
  static LineReader reader;
  reader.CountLineEnds = state.range(0) != 0;
  std::string line;
  for (auto _ : state) {
    long lines = 0;
    if (!OpenLines(reader, path)) state.SkipWithError("cannot open");
    while (ReadNextLine(reader, line, LineBound, true)) ++lines;
    CloseLines(reader);
    if (lines != 1101) state.SkipWithError("unexpected line count");
  }
}
BENCHMARK(BM_ReadLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every allocation of the benchmark program is counted. (GCC cannot see that this operator new
// allocates with malloc, and would warn of a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
