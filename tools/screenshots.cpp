// Pictures of the program's real screens: each picture is one run of the real program in the
// scripted machine, from start-up through a few keys, and the page it then shows is drawn with
// a code page 437 console font in the PC colours and written as a PNG file.
//
// Usage: xel_screenshots [--cell-width 8|9] [--unifont HEX] FONT OUTPUT_DIR
//   FONT        a PSF console font of 8 x 16 glyphs, e.g. console-data's
//               /usr/share/consolefonts/default8x16.psf.gz
//   HEX         GNU Unifont's glyphs, e.g. /usr/share/unifont/unifont.hex, for the characters
//               beyond code page 437 that a question file brings; without it they are drawn
//               as the stand-ins a terminal without Unicode shows
//   OUTPUT_DIR  where screen-NAME.png is written for every picture below
// The runs start among the sample question files, as scripts/run.sh starts the program, in a
// copy of them at a fixed place (SampleFolder), so that the paths the file dialog and the
// status line show are the same wherever the source tree lies.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/application.h"
#include "page_picture.h"
#include "platform/text_page.h"
#include "support/scripted_machine.h"

namespace {

const std::filesystem::path PictureFolder = "/tmp/xel-pictures";
const std::filesystem::path SampleFolder = PictureFolder / "examples";

// A fresh copy of the sample files in SampleFolder, made the working directory.
bool EnterSampleCopy(std::error_code& failed) {
  std::filesystem::remove_all(PictureFolder, failed);
  if (!failed) std::filesystem::create_directories(SampleFolder, failed);
  for (std::filesystem::directory_iterator file(XEL_EXAMPLES_DIR, failed), end;
       !failed && file != end; file.increment(failed)) {
    if (file->path().extension() == ".xel") {
      std::filesystem::copy_file(file->path(), SampleFolder / file->path().filename(), failed);
    }
  }
  if (!failed) std::filesystem::current_path(SampleFolder, failed);
  return !failed;
}

struct Shot {
  const char* Name;             // the file is screen-NAME.png
  const char* Shows;            // a text (code page 437) on the page the picture is meant to show
  std::function<void()> Steps;  // the input after start-up, before the picture
};

// The characters of the page, a line of text per row.
std::string PageText(const std::uint8_t* page) {
  std::string text;
  for (int row = 0; row < PageRows; ++row) {
    for (int column = 0; column < PageColumns; ++column) {
      text += static_cast<char>(page[(row * PageColumns + column) * 2]);
    }
    text += '\n';
  }
  return text;
}

// Start-up shows the About box; Enter closes it and leaves the menu bar on File.
void CloseAbout() { Key(Keys::Enter); }

// File / Open test, then the list's entry below the highlight moved down `entry` times: the
// list of the sample folder starts with the parent "\..", then the files in name order
// (1 capitals, 2 elements, 3 french, 4 german, 5 greek, 6 japanese, 7 planets, 8 russian,
// 9 spanish, 10 states, 11 units).
void OpenSample(int entry) {
  Key(Keys::Enter);
  Key(Keys::Enter);
  for (int i = 0; i < entry; ++i) Key(Keys::Down);
  Key(Keys::Enter);
}

// From the menu bar on File: the Test pull-down, Down `downs` times from its first item (Down
// steps over the separator: 1 is Single answer - Sequential, 3 Multiple choice - Random), Enter.
void ChooseTestItem(int downs) {
  Key(Keys::Right);
  Key(Keys::Enter);
  for (int i = 0; i < downs; ++i) Key(Keys::Down);
  Key(Keys::Enter);
}

// One single-answer question: a few seconds to think, Enter shows the answer, a little more
// time, then the grade by its hot key (k knew, d did not know).
void Answer(const char* grade) {
  Idle(4);
  Key(Keys::Enter);
  Idle(2);
  Type(grade);
}

const std::vector<Shot> Shots = {
    {"about", "Xel - the flash-card tester", [] {}},
    {"test-menu", "Multiple choice - Revision",
     [] {
       CloseAbout();
       Key(Keys::Right);
       Key(Keys::Enter);
     }},
    {"help", "The file format of Xel files",
     [] {
       CloseAbout();
       Key(Keys::F1);
     }},
    {"file-dialog", "capitals.xel",
     [] {
       CloseAbout();
       Key(Keys::Enter);
       Key(Keys::Enter);
       Key(Keys::Down);
       Key(Keys::Down);
     }},
    {"single-answer", "Answer: Tirana",
     [] {
       CloseAbout();
       OpenSample(1);
       ChooseTestItem(1);
       Idle(3);
       Key(Keys::Enter);
     }},
    {"multiple-choice", "Question: Hei\xE1",
     [] {
       CloseAbout();
       OpenSample(4);
       ChooseTestItem(3);
       for (int i = 0; i < 3; ++i) Key(Keys::Tab);
     }},
    // A deck in a script of its own: Browse of the Japanese words, and a multiple-choice
    // question whose answers are Russian.
    {"browse-japanese", " - Japanese words and their reading",
     [] {
       CloseAbout();
       OpenSample(6);
       Key(Keys::Enter);
       Key(Keys::Down);
       Key(Keys::Enter);
     }},
    {"multiple-choice-cyrillic", "Question: ",
     [] {
       CloseAbout();
       OpenSample(8);
       ChooseTestItem(3);
       for (int i = 0; i < 3; ++i) Key(Keys::Tab);
     }},
    // Seven questions of the capitals graded, then the test left: the Scores window shows the
    // counts, the time and that not every question was asked.
    {"scores", "Questions you got right (including revision)\xF9\xF9\xF9\xF9   5",
     [] {
       CloseAbout();
       OpenSample(1);
       ChooseTestItem(1);
       for (const char* grade : {"k", "k", "d", "k", "k", "d", "k"}) Answer(grade);
       Idle(3);
       Key(Keys::Enter);
       Type("e");
     }},
};

// Runs the program through the shot's steps and draws the page it shows after the last one.
bool TakeShot(const Shot& shot, const ConsoleFont& font, bool nineColumns, const Unifont* unifont,
              const std::filesystem::path& folder) {
  Picture picture;
  std::string shown;
  ResetMachine();
  shot.Steps();
  Check([&] {
    picture = DrawPage(TextPage(), font, nineColumns, VideoReadCursor(0), TextPlane(), unifont);
    shown = PageText(TextPage());
  });
  RunScripted([] { RunXel(); });
  if (picture.Pixels.empty()) {
    std::fprintf(stderr, "xel_screenshots: %s: the program never waited after the steps\n",
                 shot.Name);
    return false;
  }
  if (shown.find(shot.Shows) == std::string::npos) {
    std::fprintf(stderr, "xel_screenshots: %s: the page does not show \"%s\"; it shows\n%s",
                 shot.Name, shot.Shows, shown.c_str());
    return false;
  }
  const std::string png = EncodePng(picture);
  const std::filesystem::path file = folder / ("screen-" + std::string(shot.Name) + ".png");
  std::ofstream out(file, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  out.close();
  if (png.empty() || !out) {
    std::fprintf(stderr, "xel_screenshots: cannot write %s\n", file.c_str());
    return false;
  }
  std::printf("%s (%d x %d, %zu bytes)\n", file.c_str(), picture.Width, picture.Height, png.size());
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: xel_screenshots [--cell-width 8|9] [--unifont HEX] FONT OUTPUT_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool nineColumns = true;
  const char* unifontPath = nullptr;
  int first = 1;
  while (argc - first > 2) {
    if (std::strcmp(argv[first], "--cell-width") == 0 && std::strcmp(argv[first + 1], "8") == 0) {
      nineColumns = false;
    } else if (std::strcmp(argv[first], "--unifont") == 0) {
      unifontPath = argv[first + 1];
    } else if (std::strcmp(argv[first], "--cell-width") != 0 ||
               std::strcmp(argv[first + 1], "9") != 0) {
      return Usage();
    }
    first += 2;
  }
  if (argc - first != 2) return Usage();

  std::string error;
  std::optional<Unifont> unifont;
  if (unifontPath) {
    unifont = LoadUnifont(unifontPath, error);
    if (!unifont) {
      std::fprintf(stderr, "xel_screenshots: %s\n", error.c_str());
      return 1;
    }
  }
  const auto font = LoadConsoleFont(argv[first], error);
  if (!font) {
    std::fprintf(stderr, "xel_screenshots: %s\n", error.c_str());
    return 1;
  }
  if (font->Width != 8 || font->Height != 16) {
    std::fprintf(stderr, "xel_screenshots: %s has %d x %d glyphs, not 8 x 16\n", argv[first],
                 font->Width, font->Height);
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::absolute(argv[first + 1]);
  std::error_code failed;
  if (!EnterSampleCopy(failed)) {
    std::fprintf(stderr, "xel_screenshots: cannot copy %s to %s: %s\n", XEL_EXAMPLES_DIR,
                 SampleFolder.c_str(), failed.message().c_str());
    return 1;
  }
  bool allTaken = true;
  for (const Shot& shot : Shots) {
    allTaken =
        TakeShot(shot, *font, nineColumns, unifont ? &*unifont : nullptr, folder) && allTaken;
  }
  std::filesystem::current_path(folder, failed);
  std::filesystem::remove_all(PictureFolder, failed);
  return allTaken ? 0 : 1;
}
