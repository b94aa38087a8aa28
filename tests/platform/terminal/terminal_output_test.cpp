#include "platform/terminal/terminal_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "platform/virtual_terminal.h"

namespace {

TerminalKind Utf8Kind(ColourKind colours) {
  TerminalKind kind;
  kind.Colours = colours;
  kind.Blink = true;
  kind.Glyphs = GlyphSet::Utf8;
  kind.HideCursor = "\x1b[?25l";
  kind.ShowCursor = "\x1b[?25h";
  kind.UnderlineCursor = "\x1b[4 q";
  kind.BlockCursor = "\x1b[2 q";
  return kind;
}

TerminalKind AsciiKind() {
  TerminalKind kind = Utf8Kind(ColourKind::EightColours);
  kind.Glyphs = GlyphSet::Ascii;
  kind.EnterAlternate = "\x1b(0";
  kind.ExitAlternate = "\x1b(B";
  for (char letter : std::string("qxlkmjtuvwna0")) kind.Alternate[letter] = letter;
  return kind;
}

TerminalKind LinuxConsoleKind() {
  TerminalKind kind = Utf8Kind(ColourKind::EightColours);
  kind.HideCursor = "\x1b[?25l\x1b[?1c";
  kind.ShowCursor = "\x1b[?25h\x1b[?0c";
  kind.UnderlineCursor = "\x1b[?25h\x1b[?0c";
  kind.BlockCursor = "\x1b[?25h\x1b[?8c";
  return kind;
}

struct Page {
  std::uint8_t Bytes[PageBytes] = {};

  Page() { Fill(1, 1, PageRows, PageColumns, ' ', 0x07); }

  void Put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    std::uint8_t* cell = Bytes + ((row - 1) * PageColumns + (column - 1)) * 2;
    cell[0] = character;
    cell[1] = attribute;
  }
  void Fill(int top, int left, int bottom, int right, std::uint8_t character,
            std::uint8_t attribute) {
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) Put(row, column, character, attribute);
    }
  }
  void Text(int row, int column, const std::string& text, std::uint8_t attribute) {
    for (char character : text) Put(row, column++, static_cast<std::uint8_t>(character), attribute);
  }
};

// The desktop as the program paints it: menu bar, shaded desktop, status line.
Page DesktopPage() {
  Page page;
  page.Fill(1, 1, 1, 80, ' ', 0x70);
  page.Text(1, 3, "File  Test  Scores  Options", 0x70);
  page.Put(1, 3, 'F', 0x74);
  page.Fill(2, 1, 24, 80, 176, 0x70);
  page.Fill(25, 1, 25, 80, ' ', 0x70);
  page.Text(25, 2, "F1 Help  Alt-X Exit", 0x70);
  return page;
}

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int index = 0; index < count; ++index) text += piece;
  return text;
}

CursorState Hidden() {
  CursorState cursor;
  cursor.Visible = false;
  return cursor;
}

// Succeeds when the virtual terminal shows exactly the page.
::testing::AssertionResult Shows(const VirtualTerminal& terminal, const Page& page,
                                 const TerminalKind& kind) {
  for (int row = 1; row <= PageRows; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      const std::uint8_t* cell = page.Bytes + ((row - 1) * PageColumns + (column - 1)) * 2;
      const VirtualCell& shown = terminal.At(row, column);
      const VirtualRendition wanted =
          VirtualTerminal::RenditionOf(SgrForAttribute(cell[1], kind.Colours, kind.Blink));
      // An erased cell shows a blank in its background colour: right for any blank.
      const bool blank = cell[0] == ' ' || cell[0] == 0 || cell[0] == 255;
      if (shown.Erased && blank && shown.Rendition.Background == wanted.Background) continue;
      if (shown.Glyph != Cp437ToUnicode(cell[0]) || !(shown.Rendition == wanted)) {
        return ::testing::AssertionFailure() << "cell (" << row << ", " << column << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// How many control sequences `CSI digits-and-semicolons final` the bytes hold.
int SequenceCount(const std::string& bytes, char final) {
  int count = 0;
  for (std::size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", start + 2);
    if (end != std::string::npos && bytes[end] == final) ++count;
  }
  return count;
}

int SgrCount(const std::string& bytes) { return SequenceCount(bytes, 'm'); }
int CursorMoveCount(const std::string& bytes) { return SequenceCount(bytes, 'H'); }

// The kind of a terminal that has rep, ech and bce (xterm's entry).
TerminalKind WithRepeatAndErase(TerminalKind kind) {
  kind.Repeat = true;
  kind.EraseBlanks = true;
  return kind;
}

TEST(TerminalOutput, RandomPagesAndEditsAreShownExactlyInEveryColourKind) {
  for (ColourKind colours :
       {ColourKind::TrueColour, ColourKind::SixteenColours, ColourKind::EightColours})
    for (bool repeatAndErase : {false, true}) {
      SCOPED_TRACE(static_cast<int>(colours) * 10 + repeatAndErase);
      const TerminalKind kind =
          repeatAndErase ? WithRepeatAndErase(Utf8Kind(colours)) : Utf8Kind(colours);
      std::mt19937 random(1234);
      std::uniform_int_distribution<int> byte(0, 255), row(1, PageRows), column(1, PageColumns);
      Page page;
      for (int cell = 0; cell < PageRows * PageColumns; ++cell) {
        page.Put(cell / PageColumns + 1, cell % PageColumns + 1,
                 static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)));
      }
      ShownScreen shown;
      VirtualTerminal terminal(30, 100);
      terminal.Feed(RenderPage(page.Bytes, Hidden(), shown, kind));
      ASSERT_TRUE(Shows(terminal, page, kind));
      for (int round = 0; round < 40; ++round) {
        const int top = row(random), left = column(random);
        page.Fill(top, left, std::min(top + 3, PageRows), std::min(left + 10, PageColumns),
                  static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)));
        page.Put(row(random), column(random), static_cast<std::uint8_t>(byte(random)),
                 static_cast<std::uint8_t>(byte(random)));
        terminal.Feed(RenderPage(page.Bytes, Hidden(), shown, kind));
        ASSERT_TRUE(Shows(terminal, page, kind)) << "round " << round;
      }
    }
}

TEST(TerminalOutput, UnchangedPageSendsNothingAndOneCellSendsOneMoveAndGlyph) {
  const TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
  Page page = DesktopPage();
  ShownScreen shown;
  const std::string full = RenderPage(page.Bytes, Hidden(), shown, kind);
  EXPECT_EQ(full.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(RenderPage(page.Bytes, Hidden(), shown, kind), "");

  page.Put(10, 40, 'X', 0x70);  // the attribute the last cell sent left set
  EXPECT_EQ(RenderPage(page.Bytes, Hidden(), shown, kind), "\x1b[10;40HX");
  page.Put(10, 1, 176, 0x1F);
  EXPECT_EQ(RenderPage(page.Bytes, Hidden(), shown, kind), "\x1b[10H\x1b[97;44m\xe2\x96\x91");
  page.Put(11, 1, 'Y', 0x70);
  EXPECT_EQ(RenderPage(page.Bytes, Hidden(), shown, kind), "\x1b[11H\x1b[30;47mY");
}

TEST(TerminalOutput, EachRunOfChangedCellsStartsWithOneCursorMove) {
  const TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
  Page page = DesktopPage();
  ShownScreen shown;
  RenderPage(page.Bytes, Hidden(), shown, kind);
  page.Text(5, 10, "abc", 0x70);
  page.Text(5, 20, "d", 0x70);
  page.Text(6, 80, "e", 0x70);
  EXPECT_EQ(RenderPage(page.Bytes, Hidden(), shown, kind), "\x1b[5;10Habc\x1b[5;20Hd\x1b[6;80He");
}

TEST(TerminalOutput, AShortGapOfPlainCellsIsRewrittenRatherThanSkipped) {
  const TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
  struct Case {
    std::string Before, After;  // row 5 from column 10, in 0x70 on a page of the same
    std::string Bytes;          // what the change sends
  };
  const Case cases[] = {
      {"a-b", "x-y", "\x1b[5;10Hx-y"},                 // one unchanged cell inside the run
      {"a---b", "x---y", "\x1b[5;10Hx---y"},           // three: still cheaper than a move
      {"a----b", "x----y", "\x1b[5;10Hx\x1b[5;15Hy"},  // four: the cursor moves past them
  };
  for (const Case& c : cases) {
    Page page;
    page.Fill(1, 1, PageRows, PageColumns, ' ', 0x70);
    page.Text(5, 10, c.Before, 0x70);
    ShownScreen shown;
    RenderPage(page.Bytes, Hidden(), shown, kind);
    page.Text(5, 10, c.After, 0x70);
    EXPECT_EQ(RenderPage(page.Bytes, Hidden(), shown, kind), c.Bytes) << c.After;
  }
  // An unchanged cell in another attribute, or a glyph beyond ASCII, ends the run.
  Page page;
  page.Fill(1, 1, PageRows, PageColumns, ' ', 0x70);
  page.Text(5, 10, "a-b", 0x70);
  page.Put(5, 11, '-', 0x1F);
  page.Text(6, 10, "a", 0x70);
  page.Put(6, 11, 176, 0x70);
  page.Text(6, 12, "b", 0x70);
  ShownScreen shown;
  RenderPage(page.Bytes, Hidden(), shown, kind);
  page.Text(5, 10, "x", 0x70);
  page.Text(5, 12, "y", 0x70);
  page.Text(6, 10, "x", 0x70);
  page.Text(6, 12, "y", 0x70);
  EXPECT_EQ(RenderPage(page.Bytes, Hidden(), shown, kind),
            "\x1b[5;10Hx\x1b[5;12Hy\x1b[6;10Hx\x1b[6;12Hy");
}

// Runs of one glyph go out as the glyph and REP, runs of blanks as ECH, where the terminal
// has them and they cost fewer bytes. Row 5 of the desktop is changed from column 10 on.
TEST(TerminalOutput, RunsOfOneGlyphAreRepeatedAndBlanksErasedWhereCheaper) {
  const std::string shade = "\xe2\x96\x91";  // 176 in UTF-8
  const struct {
    const char* Name;
    bool Repeat, Erase;
    int Length;              // cells changed from column 10
    std::uint8_t Character;  // the glyph of the run
    const char* After;       // text that follows the run, or ""
    std::string Expected;    // the bytes sent
  } cases[] = {
      {"twenty letters repeated", true, false, 20, 'x', "", "\x1b[5;10Hx\x1b[19b"},
      {"without rep sent whole", false, false, 20, 'x', "", "\x1b[5;10H" + std::string(20, 'x')},
      {"three letters: plain is cheaper", true, false, 3, 'x', "", "\x1b[5;10Hxxx"},
      {"shade cells sent whole: only one-byte characters repeat", true, false, 20, 176, "",
       "\x1b[5;10H" + Repeat(shade, 20)},
      {"blanks to the row's end erased", true, true, 71, ' ', "", "\x1b[5;10H\x1b[71X"},
      {"blanks before text: erase and move", false, true, 20, ' ', "ab",
       "\x1b[5;10H\x1b[20X\x1b[5;30Hab"},
      {"blanks before text: a repeat needs no move", true, true, 20, ' ', "ab",
       "\x1b[5;10H \x1b[19bab"},
      {"few blanks before text: plain", false, true, 6, ' ', "ab", "\x1b[5;10H      ab"},
      {"erase without bce: plain", false, false, 71, ' ', "", "\x1b[5;10H" + std::string(71, ' ')},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
    kind.Repeat = test.Repeat;
    kind.EraseBlanks = test.Erase;
    Page page = DesktopPage();
    page.Fill(5, 1, 5, 80, 176, 0x1F);
    ShownScreen shown;
    VirtualTerminal terminal(25, 80);
    terminal.Feed(RenderPage(page.Bytes, Hidden(), shown, kind));
    page.Fill(5, 10, 5, 9 + test.Length, test.Character, 0x70);
    page.Text(5, 10 + test.Length, test.After, 0x70);
    const std::string sent = RenderPage(page.Bytes, Hidden(), shown, kind);
    EXPECT_EQ(sent, test.Expected);
    terminal.Feed(sent);
    EXPECT_TRUE(Shows(terminal, page, kind));
  }
}

// REP repeats the glyph just printed: never a line-drawing glyph, whose repeat depends on
// the terminal's mapping, and every run starts with a glyph of its own after its move.
TEST(TerminalOutput, RepeatFollowsAPrintedGlyphAndNeverALineDrawingOne) {
  TerminalKind kind = AsciiKind();
  kind.Repeat = true;
  Page page;
  page.Fill(3, 1, 3, 80, 196, 0x07);  // the horizontal line: 'q' of the line-drawing set
  page.Fill(4, 1, 4, 80, '-', 0x07);
  page.Fill(5, 1, 5, 40, '=', 0x07);
  page.Fill(5, 41, 5, 80, '=', 0x70);
  ShownScreen shown;
  const std::string sent = RenderPage(page.Bytes, Hidden(), shown, kind);
  EXPECT_NE(sent.find("\x1b[3H\x1b(0" + std::string(80, 'q') + "\x1b[4H\x1b(B-\x1b[79b"),
            std::string::npos);
  EXPECT_NE(sent.find("=\x1b[39b\x1b[30;47m=\x1b[39b"), std::string::npos);
  VirtualTerminal terminal(25, 80, false);
  terminal.Feed(sent);  // fails on a REP that follows anything but a printed glyph
}

// The desktop with rep, ech and bce: the blanks of the menu bar and the status line cost
// less, the shade (three bytes a cell in UTF-8) is sent whole.
TEST(TerminalOutput, DesktopWithRepeatAndEraseIsShownExactlyInFewerBytes) {
  const TerminalKind plain = Utf8Kind(ColourKind::SixteenColours);
  const TerminalKind kind = WithRepeatAndErase(plain);
  const Page page = DesktopPage();
  ShownScreen shown, shownPlain;
  const std::string sent = RenderPage(page.Bytes, Hidden(), shown, kind);
  VirtualTerminal terminal(25, 80);
  terminal.Feed(sent);
  EXPECT_TRUE(Shows(terminal, page, kind));
  EXPECT_LT(sent.size(), RenderPage(page.Bytes, Hidden(), shownPlain, plain).size());
}

TEST(TerminalOutput, SgrIsSentOnlyWhereTheAttributeChanges) {
  const TerminalKind kind = Utf8Kind(ColourKind::TrueColour);
  Page page;
  page.Fill(1, 1, 25, 80, 'x', 0x1F);
  ShownScreen shown;
  EXPECT_EQ(SgrCount(RenderPage(page.Bytes, Hidden(), shown, kind)), 2);  // reset, then 0x1F

  Page desktop = DesktopPage();
  ShownScreen desktopShown;
  // Row 1 changes to 0x74 for 'F' and back; every later row keeps 0x70.
  EXPECT_EQ(SgrCount(RenderPage(desktop.Bytes, Hidden(), desktopShown, kind)), 4);
}

TEST(TerminalOutput, FullRepaintMovesTheCursorOncePerRow) {
  const TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
  const Page page = DesktopPage();
  ShownScreen shown;
  EXPECT_EQ(CursorMoveCount(RenderPage(page.Bytes, Hidden(), shown, kind)), 1 + PageRows);
}

TEST(TerminalOutput, CursorIsPlacedShapedShownAndHidden) {
  const TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
  const Page page = DesktopPage();
  ShownScreen shown;
  RenderPage(page.Bytes, Hidden(), shown, kind);

  CursorState cursor;
  cursor.Row = 5, cursor.Column = 10, cursor.FirstLine = 6, cursor.LastLine = 7;
  cursor.Visible = true;
  EXPECT_EQ(RenderPage(page.Bytes, cursor, shown, kind), "\x1b[5;10H\x1b[?25h\x1b[4 q");
  EXPECT_EQ(RenderPage(page.Bytes, cursor, shown, kind), "");
  cursor.FirstLine = 0;
  EXPECT_EQ(RenderPage(page.Bytes, cursor, shown, kind), "\x1b[2 q");
  cursor.Row = 6, cursor.Column = 1;
  EXPECT_EQ(RenderPage(page.Bytes, cursor, shown, kind), "\x1b[6H");
  cursor.Visible = false;
  EXPECT_EQ(RenderPage(page.Bytes, cursor, shown, kind), "\x1b[?25l");
  EXPECT_EQ(RenderPage(page.Bytes, cursor, shown, kind), "");

  // Writing cells moves the terminal's cursor, so it is put back afterwards.
  cursor.Visible = true;
  RenderPage(page.Bytes, cursor, shown, kind);
  Page changed = page;
  changed.Put(20, 20, 'Z', 0x70);
  EXPECT_EQ(RenderPage(changed.Bytes, cursor, shown, kind), "\x1b[20;20HZ\x1b[6H");

  cursor.Row = 0;  // off the page
  EXPECT_EQ(RenderPage(changed.Bytes, cursor, shown, kind), "\x1b[?25l");
}

TEST(TerminalOutput, LinuxConsoleShapesTheCursorWithItsOwnStrings) {
  const TerminalKind kind = LinuxConsoleKind();
  const Page page;
  ShownScreen shown;
  CursorState cursor;
  cursor.Row = 2, cursor.Column = 3, cursor.FirstLine = 1, cursor.LastLine = 8;
  RenderPage(page.Bytes, Hidden(), shown, kind);
  EXPECT_EQ(RenderPage(page.Bytes, cursor, shown, kind),
            "\x1b[2;3H\x1b[?25h\x1b[?0c\x1b[?25h\x1b[?8c");
  cursor.FirstLine = 7;
  EXPECT_EQ(RenderPage(page.Bytes, cursor, shown, kind), "\x1b[?25h\x1b[?0c");
}

TEST(TerminalOutput, WithoutUnicodeLinesUseTheLineDrawingSetAndTheRestAscii) {
  const TerminalKind kind = AsciiKind();
  Page page;
  page.Put(1, 1, 218, 0x07);
  page.Fill(1, 2, 1, 5, 196, 0x07);
  page.Put(1, 6, 130, 0x07);  // e acute
  page.Put(1, 7, 16, 0x07);   // a triangle this terminal's set lacks
  page.Put(1, 8, 176, 0x07);
  page.Put(1, 9, 'A', 0x07);
  ShownScreen shown;
  const std::string bytes = RenderPage(page.Bytes, Hidden(), shown, kind);
  EXPECT_NE(bytes.find("\x1b(0lqqqq\x1b(Be>\x1b(0"
                       "a\x1b(BA"),
            std::string::npos);

  VirtualTerminal terminal(25, 80, false);
  terminal.Feed(bytes);
  EXPECT_FALSE(terminal.LineDrawing);
  const std::pair<char32_t, bool> expected[] = {{U'l', true},  {U'q', true}, {U'e', false},
                                                {U'>', false}, {U'a', true}, {U'A', false}};
  const int columns[] = {1, 2, 6, 7, 8, 9};
  for (int index = 0; index < 6; ++index) {
    EXPECT_EQ(terminal.At(1, columns[index]).Glyph, expected[index].first) << index;
    EXPECT_EQ(terminal.At(1, columns[index]).LineDrawing, expected[index].second) << index;
  }
}

TEST(TerminalOutput, Latin1TerminalsGetLatin1BytesWhereLatin1HasTheGlyph) {
  TerminalKind kind = AsciiKind();
  kind.Glyphs = GlyphSet::Latin1;
  Page page;
  page.Text(1, 1, "\x82\x8e\xf8\xe1\xe3\x01", 0x07);  // é Ä ° ß π and a face Latin-1 lacks
  ShownScreen shown;
  const std::string bytes = RenderPage(page.Bytes, Hidden(), shown, kind);
  EXPECT_NE(bytes.find("\xe9\xc4\xb0\xdfpo"), std::string::npos);
}

// The glyphs of a row of the virtual terminal, from the column on.
std::string RowOf(const VirtualTerminal& terminal, int row, int column, int length) {
  std::string text;
  for (int at = column; at < column + length; ++at) {
    text += static_cast<char>(terminal.At(row, at).Glyph);
  }
  return text;
}

TEST(TerminalOutput, SmallTerminalShowsACentredNoticeUntilThePageFits) {
  const TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
  const Page page = DesktopPage();
  ShownScreen shown;
  RenderPage(page.Bytes, Hidden(), shown, kind);

  const std::string notice = RenderNotice(20, 70, shown, kind);
  VirtualTerminal terminal(20, 70);
  terminal.Feed(notice);
  const std::vector<std::string> lines = NoticeLines(20, 70, kind.Advice);
  ASSERT_GE(lines.size(), 3u);  // two parts, a blank line between
  // The block stands in the middle rows, each line centred.
  const int top = (20 - static_cast<int>(lines.size())) / 2 + 1;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int row = top + static_cast<int>(index);
    const int length = static_cast<int>(lines[index].size());
    const int column = (70 - length) / 2 + 1;
    EXPECT_EQ(RowOf(terminal, row, 1, 70), std::string(column - 1, ' ') + lines[index] +
                                               std::string(70 - (column - 1) - length, ' '))
        << "row " << row;
  }
  EXPECT_EQ(RowOf(terminal, top - 1, 1, 70), std::string(70, ' '));
  EXPECT_EQ(RenderNotice(20, 70, shown, kind), "");
  EXPECT_NE(RenderNotice(24, 79, shown, kind), "");

  // Once the terminal is large enough the whole page comes back.
  const std::string repaint = RenderPage(page.Bytes, Hidden(), shown, kind);
  VirtualTerminal large(25, 80);
  large.Feed(repaint);
  EXPECT_TRUE(Shows(large, page, kind));
}

// The notice names the size found and the way out of the terminal it is shown in; nothing is
// lost where there is room.
struct NoticeCase {
  SizeAdvice Advice;
  std::string Text;     // NoticeLines(24, 80), each line ended by '|'
  std::string Command;  // kept on one line wherever it fits
};
const NoticeCase NoticeCases[] = {
    {SizeAdvice::Window,
     "Xel needs a terminal of at least 80 x 25; this one is 80 x 24.||"
     "Make the window larger by dragging its edge, or its font smaller.|",
     ""},
    {SizeAdvice::Xterm,
     "Xel needs a terminal of at least 80 x 25; this one is 80 x 24.||"
     "Make the window larger by dragging its edge, or start one of that size:|"
     "xterm -geometry 80x25|",
     "xterm -geometry 80x25"},
    {SizeAdvice::Tmux,
     "Xel needs a terminal of at least 80 x 25; this one is 80 x 24.||"
     "In tmux: make the window larger, or turn the status line off:|tmux set status off|",
     "tmux set status off"},
};

TEST(TerminalOutput, NoticeNamesTheSizeAndWhatToDoThere) {
  for (const NoticeCase& notice : NoticeCases) {
    std::string text;
    for (const std::string& line : NoticeLines(24, 80, notice.Advice)) text += line + "|";
    EXPECT_EQ(text, notice.Text);
  }
}

// Every size gets a notice that fits it: no more lines than rows, none wider than the
// terminal (or 76 columns), and its first line begins with what Xel needs. With rows to spare
// every word is there, and the command is never split.
TEST(TerminalOutput, NoticeFitsEveryTerminal) {
  for (const NoticeCase& notice : NoticeCases) {
    std::string whole;
    for (const std::string& line : NoticeLines(24, 80, notice.Advice)) {
      if (!line.empty()) whole += (whole.empty() ? "" : " ") + line;
    }
    for (int rows : {1, 2, 3, 5, 10, 24}) {
      for (int columns : {1, 2, 9, 20, 21, 40, 79, 200}) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows) + ": " + whole);
        const std::vector<std::string> lines = NoticeLines(rows, columns, notice.Advice);
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), static_cast<std::size_t>(rows));
        EXPECT_EQ(lines[0].substr(0, 3), std::string("Xel").substr(0, std::min(columns, 3)));
        std::string words;
        for (const std::string& line : lines) {
          EXPECT_LE(line.size(), static_cast<std::size_t>(std::min(columns, 76)));
          if (!line.empty()) words += (words.empty() ? "" : " ") + line;
          if (columns >= 21 && !notice.Command.empty()) {  // the longest command fits
            const std::string start = notice.Command.substr(0, notice.Command.find(' '));
            EXPECT_EQ(line.find(notice.Command), line.find(start + ' ')) << line;
          }
        }
        if (rows >= 24 && columns >= 21) {
          std::string expected = whole;
          const std::string found = std::to_string(columns) + " x " + std::to_string(rows) + ".";
          expected.replace(expected.find("80 x 24."), 8, found);
          EXPECT_EQ(words, expected);
        }
      }
    }
  }
  // A terminal of one row keeps the start of the first line.
  EXPECT_EQ(NoticeLines(1, 30, SizeAdvice::Window),
            std::vector<std::string>{"Xel needs a terminal of at"});
}

TEST(TerminalOutput, PageTextKeepsRowsDownToTheLastThatIsNotBlank) {
  Page page;
  page.Text(1, 1, "Error: cannot go on", 0x4F);
  page.Put(1, 30, 0, 0x4F);  // character 0 and 255 are blanks too
  page.Put(1, 31, 255, 0x4F);
  page.Put(3, 1, 201, 0x07);
  page.Put(3, 2, 205, 0x07);
  page.Put(3, 3, 187, 0x07);
  page.Text(4, 5, "done", 0x07);
  EXPECT_EQ(PageText(page.Bytes, 1, GlyphSet::Utf8),
            "Error: cannot go on\n\n\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n    done\n");
  EXPECT_EQ(PageText(page.Bytes, 1, GlyphSet::Ascii), "Error: cannot go on\n\n+=+\n    done\n");
  EXPECT_EQ(PageText(Page().Bytes, 1, GlyphSet::Utf8), "");
}

TEST(TerminalOutput, PageTextGoesOnDownToTheRowAboveTheCursor) {
  Page page;
  page.Text(1, 1, "Err: 5", 0x07);
  page.Text(2, 1, "Ptr: 0", 0x07);
  const struct {
    int CursorRow;
    std::string Text;
  } cases[] = {
      {4, "Err: 5\nPtr: 0\n\n"},  // an empty line after the text, then the cursor's row
      {3, "Err: 5\nPtr: 0\n"},
      {2, "Err: 5\nPtr: 0\n"},  // the text is never cut short
      {25, "Err: 5\nPtr: 0\n" + std::string(22, '\n')},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(PageText(page.Bytes, test.CursorRow, GlyphSet::Utf8), test.Text)
        << "cursor row " << test.CursorRow;
  }
  EXPECT_EQ(PageText(Page().Bytes, 6, GlyphSet::Utf8), "");  // a blank page prints nothing
}

TEST(TerminalOutput, CursorShapeFollowsTheScanLines) {
  const struct {
    int First, Last;
    CursorShape Shape;
  } cases[] = {
      {6, 7, CursorShape::Underline}, {7, 8, CursorShape::Underline},
      {5, 7, CursorShape::Underline}, {12, 13, CursorShape::Underline},
      {0, 7, CursorShape::Block},     {1, 8, CursorShape::Block},
      {4, 7, CursorShape::Block},     {0, 13, CursorShape::Block},
      {7, 6, CursorShape::Block},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(CursorShapeOf(test.First, test.Last), test.Shape) << test.First << "-" << test.Last;
  }
}

}  // namespace

namespace {

// Row 5 from column 10: a, Ж, 日 (two cells), z, as PutText leaves page and plane.
struct UnicodeRow {
  Page Cells;
  std::array<PlaneCell, PlaneCells> Plane{};

  static PlaneCell Character(const std::string& utf8) {
    PlaneCell cell;
    cell.Size = static_cast<std::uint8_t>(utf8.size());
    std::copy(utf8.begin(), utf8.end(), cell.Utf8);
    return cell;
  }
  void Set(int column, const std::string& utf8) {
    Plane[4 * PageColumns + column - 1] = Character(utf8);
  }
  UnicodeRow() {
    Cells.Text(5, 10, "a?? z", 0x07);
    Set(11, "\xD0\x96");
    Set(12, "\xE6\x97\xA5");
    Plane[4 * PageColumns + 12].Size = RightHalf;
  }
};

}  // namespace

TEST(TerminalOutput, PlaneCharactersGoOutAsTheyAreAndEachEndsItsRun) {
  const TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
  UnicodeRow row;
  Page blank;
  ShownScreen shown;
  RenderPage(blank.Bytes, Hidden(), shown, kind, row.Plane.data());
  row.Cells.Put(5, 14, 'z', 0x07);
  EXPECT_EQ(RenderPage(row.Cells.Bytes, Hidden(), shown, kind, row.Plane.data()),
            "\x1b[5;10Ha \x1b[5;11H\xD0\x96\x1b[5;12H  \x1b[5;12H\xE6\x97\xA5\x1b[5;14Hz");
  EXPECT_EQ(RenderPage(row.Cells.Bytes, Hidden(), shown, kind, row.Plane.data()), "");
  // Another character behind the same page byte is sent; so is a double-width one whose right
  // half alone changed its colour.
  row.Set(12, "\xE6\x9C\xAC");
  EXPECT_EQ(RenderPage(row.Cells.Bytes, Hidden(), shown, kind, row.Plane.data()),
            "\x1b[5;12H  \x1b[5;12H\xE6\x9C\xAC");
  row.Cells.Put(5, 13, ' ', 0x70);
  EXPECT_EQ(RenderPage(row.Cells.Bytes, Hidden(), shown, kind, row.Plane.data()),
            "\x1b[5;12H  \x1b[5;12H\xE6\x9C\xAC");
  EXPECT_TRUE(PageText(row.Cells.Bytes, 1, GlyphSet::Utf8, row.Plane.data())
                  .ends_with("a\xD0\x96\xE6\x9C\xACz\n"));
}

// A terminal whose table gives a character fewer cells than Xel's, or none, shows blanks in
// the cells Xel cleared for it, never what stood there before, and the next cell where it
// belongs: with ECH and with blanks written over.
TEST(TerminalOutput, ACharacterDrawnNarrowerLeavesBlanksNotOldCells) {
  struct Table {
    const char* Name;
    int (*WidthOf)(char32_t);
    std::string Shown;  // row 5 from column 10 as UTF-8, the right half of a glyph as '|'
  };
  const Table tables[] = {
      {"as Xel counts", [](char32_t glyph) { return glyph == 0x65E5 ? 2 : 1; },
       "a\xD0\x96\xE6\x97\xA5|z"},
      {"both one cell", [](char32_t) { return 1; }, "a\xD0\x96\xE6\x97\xA5 z"},
      {"neither known", [](char32_t) { return 0; }, "a   z"},
  };
  for (const bool erase : {false, true}) {
    for (const Table& table : tables) {
      SCOPED_TRACE(std::string(table.Name) + (erase ? ", ECH" : ", blanks"));
      TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
      kind.EraseBlanks = erase;
      Page old;
      old.Text(5, 10, "ABCDE", 0x07);
      ShownScreen shown;
      VirtualTerminal terminal(25, 80);
      terminal.WidthOf = table.WidthOf;
      terminal.Feed(RenderPage(old.Bytes, Hidden(), shown, kind));
      const UnicodeRow row;
      terminal.Feed(RenderPage(row.Cells.Bytes, Hidden(), shown, kind, row.Plane.data()));
      std::string shownRow;
      for (int column = 10; column <= 14; ++column) {
        const char32_t glyph = terminal.At(5, column).Glyph;
        if (glyph == 0) {
          shownRow += '|';
        } else {
          AppendUtf8(shownRow, glyph);
        }
      }
      EXPECT_EQ(shownRow, table.Shown);
    }
  }
}

TEST(TerminalOutput, ATerminalWithoutUnicodeShowsThePageBytes) {
  const TerminalKind kind = AsciiKind();
  UnicodeRow row;
  ShownScreen shown;
  const std::string sent = RenderPage(row.Cells.Bytes, Hidden(), shown, kind, row.Plane.data());
  EXPECT_NE(sent.find("a?? z"), std::string::npos);
  EXPECT_TRUE(std::all_of(sent.begin(), sent.end(),
                          [](char byte) { return static_cast<std::uint8_t>(byte) < 0x80; }));
  EXPECT_TRUE(PageText(row.Cells.Bytes, 1, GlyphSet::Ascii, row.Plane.data()).ends_with("a?? z\n"));
}

TEST(TerminalOutput, ALatin1TerminalGetsTheCharactersLatin1Has) {
  TerminalKind kind = Utf8Kind(ColourKind::SixteenColours);
  kind.Glyphs = GlyphSet::Latin1;
  UnicodeRow row;
  row.Set(11, "\xC3\xB5");  // õ, which code page 437 lacks and Latin-1 has
  ShownScreen shown;
  const std::string sent = RenderPage(row.Cells.Bytes, Hidden(), shown, kind, row.Plane.data());
  EXPECT_NE(sent.find("a\xF5\x1b[5;12H?"), std::string::npos);  // 日 is not in Latin-1
}
