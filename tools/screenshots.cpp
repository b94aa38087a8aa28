// Pictures of the program's real screens: each picture is one run of the real program in the
// scripted machine, from start-up through a few keys, and the page it then shows is drawn with
// a code page 437 console font in the PC colours and written as a PNG file.
//
// Usage: xel_screenshots [--cell-width 8|9] FONT OUTPUT_DIR
//   FONT        a PSF console font of 8 x 16 glyphs, e.g. console-data's
//               /usr/share/consolefonts/default8x16.psf.gz
//   OUTPUT_DIR  where screen-NAME.png is written for every picture below
// The runs start in the sample question folder, as scripts/run.sh starts the program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/application.h"
#include "page_picture.h"
#include "support/scripted_machine.h"

namespace {

struct Shot {
  const char* Name;             // the file is screen-NAME.png
  std::function<void()> Steps;  // the input after start-up, before the picture
};

// Start-up shows the About box; Enter closes it and leaves the menu bar on File.
const std::vector<Shot> Shots = {
    {"about", [] {}},
    {"test-menu",
     [] {
       Key(Keys::Enter);
       Key(Keys::Right);
       Key(Keys::Enter);
     }},
    {"help",
     [] {
       Key(Keys::Enter);
       Key(Keys::F1);
     }},
    {"scores",
     [] {
       Key(Keys::Enter);
       Key(Keys::Right);
       Key(Keys::Right);
       Key(Keys::Enter);
       Key(Keys::Enter);
     }},
};

// Runs the program through the shot's steps and draws the page it shows after the last one.
bool TakeShot(const Shot& shot, const ConsoleFont& font, bool nineColumns,
              const std::filesystem::path& folder) {
  Picture picture;
  ResetMachine();
  shot.Steps();
  Check([&] { picture = DrawPage(TextPage(), font, nineColumns, VideoReadCursor(0)); });
  RunScripted([] { RunXel(); });
  if (picture.Pixels.empty()) {
    std::fprintf(stderr, "xel_screenshots: %s: the program never waited after the steps\n",
                 shot.Name);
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
  std::fprintf(stderr, "usage: xel_screenshots [--cell-width 8|9] FONT OUTPUT_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool nineColumns = true;
  int first = 1;
  if (argc >= 3 && std::strcmp(argv[1], "--cell-width") == 0) {
    if (std::strcmp(argv[2], "8") == 0) {
      nineColumns = false;
    } else if (std::strcmp(argv[2], "9") != 0) {
      return Usage();
    }
    first = 3;
  }
  if (argc - first != 2) return Usage();

  std::string error;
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
  std::filesystem::current_path(XEL_EXAMPLES_DIR, failed);
  if (failed) {
    std::fprintf(stderr, "xel_screenshots: cannot enter %s\n", XEL_EXAMPLES_DIR);
    return 1;
  }
  bool allTaken = true;
  for (const Shot& shot : Shots) allTaken = TakeShot(shot, *font, nineColumns, folder) && allTaken;
  return allTaken ? 0 : 1;
}
