/*
 * Checks how a set of terminal facts, filled in by hand, is turned into the terminal's kind and
 * into the byte strings that start, finish and resize a session. Each test builds its input with
 * Facts, changes the fields it is about and compares the result of ChooseTerminalKind,
 * StartSequence, FinishSequence or a smaller helper with literal values. No real terminal or
 * terminfo entry is consulted here, so a case depends only on the fields set in it. Where a rule
 * has several branches, a table of cases lists inputs beside the expected result.
 */
#include "platform/terminal/terminal_kind.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Fields not set here keep the defaults of TerminalFacts, so a test that depends on another
// capability must set it itself.
TerminalFacts Facts(const std::string& term, int colours, const std::string& colorTerm = "") {
  TerminalFacts facts;
  facts.Term = term;
  facts.Colours = colours;
  facts.ColorTerm = colorTerm;
  // A fixed codeset keeps the results independent of the locale the tests run in; the glyph test
  // overwrites it.
  facts.Codeset = "UTF-8";
  return facts;
}

TEST(TerminalKind, ColourKindFollowsColortermAndTerminfo) {
  // COLORTERM is weighed first: "truecolor" or "24bit" wins even for a vt220 with -1 colours,
  // while another value such as "yes" is ignored. After that the colour count does not decide
  // alone, since xterm and rxvt with 8 colours expect SixteenColours, but screen and linux with
  // the same 8 expect EightColours.
  const struct {
    const char* Term;
    int Colours;
    const char* ColorTerm;
    ColourKind Kind;
  } cases[] = {
      {"xterm-256color", 256, "truecolor", ColourKind::TrueColour},
      {"tmux-256color", 256, "24bit", ColourKind::TrueColour},
      {"tmux-256color", 256, "", ColourKind::SixteenColours},
      {"rxvt-unicode", 88, "", ColourKind::SixteenColours},
      {"xterm-16color", 16, "", ColourKind::SixteenColours},
      {"xterm", 8, "", ColourKind::SixteenColours},
      {"rxvt", 8, "", ColourKind::SixteenColours},
      {"screen", 8, "", ColourKind::EightColours},
      {"linux", 8, "", ColourKind::EightColours},
      {"vt100", -1, "", ColourKind::Monochrome},
      {"vt220", -1, "", ColourKind::Monochrome},
      {"vt220", -1, "truecolor", ColourKind::TrueColour},
      {"xterm-256color", 256, "yes", ColourKind::SixteenColours},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ChooseTerminalKind(Facts(test.Term, test.Colours, test.ColorTerm)).Colours, test.Kind)
        << test.Term << " " << test.ColorTerm;
  }
}

TEST(TerminalKind, GlyphSetFollowsTheLocale) {
  // Both spellings of a codeset name must match, with and without capitals and hyphens. The match
  // has to cover the whole name: "iso88591" is also the start of "iso885915", yet ISO-8859-15 must
  // fall back to Ascii.
  const std::pair<const char*, GlyphSet> cases[] = {
      {"UTF-8", GlyphSet::Utf8},        {"utf8", GlyphSet::Utf8},
      {"ISO-8859-1", GlyphSet::Latin1}, {"iso88591", GlyphSet::Latin1},
      {"ISO-8859-15", GlyphSet::Ascii}, {"ANSI_X3.4-1968", GlyphSet::Ascii},
  };
  for (const auto& [codeset, glyphs] : cases) {
    TerminalFacts facts = Facts("xterm", 8);
    facts.Codeset = codeset;
    EXPECT_EQ(ChooseTerminalKind(facts).Glyphs, glyphs) << codeset;
  }
}

TEST(TerminalKind, LineDrawingMapComesFromAcsc) {
  TerminalFacts facts = Facts("rxvt-unicode", 88);
  facts.EnterAlternate = "\x1b(0";
  facts.ExitAlternate = "\x1b(B";
  // The string is read in pairs, the line-drawing letter first and the character to send for it
  // second. So "+C" gives Alternate['+'] = 'C' and "0E" gives Alternate['0'] = 'E', while 'l'
  // starts no pair and stays 0.
  facts.AlternateCharacters = "+C,D-A.B0E``aaqqxx";
  const TerminalKind kind = ChooseTerminalKind(facts);
  EXPECT_EQ(kind.Alternate['+'], 'C');
  EXPECT_EQ(kind.Alternate['0'], 'E');
  EXPECT_EQ(kind.Alternate['q'], 'q');
  EXPECT_EQ(kind.Alternate['l'], 0);
  EXPECT_EQ(kind.EnterAlternate, "\x1b(0");

  facts.EnterAlternate.clear();  // a set that cannot be entered is no use
  // The exit string and the pairs are still present, so the 0 for 'q' comes from the missing enter
  // string alone.
  EXPECT_EQ(ChooseTerminalKind(facts).Alternate['q'], 0);
}

TEST(TerminalKind, CursorShapeStringsPerTerminal) {
  // The linux console takes its shapes from terminfo's own strings: the normal cursor string
  // serves as underline and default, the very visible one as block.
  TerminalFacts linux = Facts("linux", 8);
  linux.HideCursor = "\x1b[?25l\x1b[?1c";
  linux.ShowCursor = "\x1b[?25h\x1b[?0c";
  linux.VeryVisibleCursor = "\x1b[?25h\x1b[?8c";
  TerminalFacts styled = Facts("foot", 256);
  // The name "foot" is not what earns the style sequences; this flag stands for a terminfo entry
  // that offers them. The xterm and tmux rows get the same sequences without the test setting it.
  styled.CursorStyle = true;
  styled.ShowCursor = "\x1b[?25h";
  const struct {
    TerminalFacts Facts;
    const char* Underline;
    const char* Block;
    const char* Default;
  } cases[] = {
      {linux, "\x1b[?25h\x1b[?0c", "\x1b[?25h\x1b[?8c", "\x1b[?25h\x1b[?0c"},
      {Facts("xterm-256color", 256), "\x1b[4 q", "\x1b[2 q", "\x1b[0 q\x1b[?25h"},
      {Facts("tmux-256color", 256), "\x1b[4 q", "\x1b[2 q", "\x1b[0 q\x1b[?25h"},
      {styled, "\x1b[4 q", "\x1b[2 q", "\x1b[0 q\x1b[?25h"},
      {Facts("screen", 8), "", "", "\x1b[?25h"},
  };
  for (const auto& test : cases) {
    const TerminalKind kind = ChooseTerminalKind(test.Facts);
    EXPECT_EQ(kind.UnderlineCursor, test.Underline) << test.Facts.Term;
    EXPECT_EQ(kind.BlockCursor, test.Block) << test.Facts.Term;
    EXPECT_EQ(kind.DefaultCursor, test.Default) << test.Facts.Term;
  }
  // The facts' own hide string is preferred; the next check covers the fallback for a terminal
  // that gives none.
  EXPECT_EQ(ChooseTerminalKind(linux).HideCursor, "\x1b[?25l\x1b[?1c");
  EXPECT_EQ(ChooseTerminalKind(Facts("xterm", 8)).HideCursor, "\x1b[?25l");
}

TEST(TerminalKind, BlinkOnlyWhereTerminfoHasIt) {
  TerminalFacts facts = Facts("xterm", 8);
  EXPECT_FALSE(ChooseTerminalKind(facts).Blink);
  facts.Blink = "\x1b[5m";
  EXPECT_TRUE(ChooseTerminalKind(facts).Blink);
}

TEST(TerminalKind, MouseOnlyWhereTerminfoNamesAMouseKey) {
  TerminalFacts facts = Facts("linux", 8);
  EXPECT_FALSE(WantsMouse(facts));
  facts.MouseKey = true;
  EXPECT_TRUE(WantsMouse(facts));
}

// Positions of the parts in the text, which must all be there.
std::vector<std::size_t> PositionsOf(const std::string& text,
                                     std::initializer_list<const char*> parts) {
  // Each part is searched from the beginning of the text, not from the previous hit, so the
  // positions show the real order and the caller can test it with is_sorted.
  std::vector<std::size_t> positions;
  for (const char* part : parts) {
    positions.push_back(text.find(part));
    // This check is needed besides the sorting: npos is the largest value, so a missing last part
    // would still look sorted. Printing from part + 1 drops the escape byte, which keeps the
    // message readable.
    EXPECT_NE(positions.back(), std::string::npos) << "missing " << part + 1;
  }
  return positions;
}

TEST(TerminalKind, FinishUndoesTheStartInReverseOrder) {
  TerminalFacts facts = Facts("xterm-256color", 256);
  facts.EnterScreen = "\x1b[?1049h";
  facts.LeaveScreen = "\x1b[?1049l";
  facts.EnterKeypad = "\x1b[?1h\x1b=";
  facts.LeaveKeypad = "\x1b[?1l\x1b>";
  facts.HideCursor = "\x1b[?25l";
  facts.ShowCursor = "\x1b[?12l\x1b[?25h";
  const TerminalKind kind = ChooseTerminalKind(facts);

  // The second argument asks for mouse reporting. Only the relative order of the listed parts is
  // checked, so other bytes may stand between them.
  const std::string start = StartSequence(facts, true);
  const auto on =
      PositionsOf(start, {"\x1b[?1049h", "\x1b[?7l", "\x1b[?25l", "\x1b[?1036h",
                          "\x1b[?1h\x1b=", "\x1b[?1000h", "\x1b[?1002h", "\x1b[?1006h"});
  EXPECT_TRUE(std::is_sorted(on.begin(), on.end()));

  // Mouse modes go off first and the alternate screen is left last, so the attribute reset and
  // cursor changes happen before the user's screen returns. Mode 1036 ends in "r", which restores
  // a saved value, where the mouse modes are switched off with "l".
  const std::string finish = FinishSequence(facts, kind, true);
  const auto off = PositionsOf(
      finish, {"\x1b[?1006l", "\x1b[?1002l", "\x1b[?1000l", "\x1b[?1l\x1b>", "\x1b[?1036r",
               "\x1b[0m", "\x1b[0 q", "\x1b[?12l\x1b[?25h", "\x1b[?7h", "\x1b[?1049l"});
  EXPECT_TRUE(std::is_sorted(off.begin(), off.end()));

  // The prefix "\x1b[?100" covers modes 1000, 1002 and 1006 at once, but matches neither 1049 nor
  // 1036, which both sequences may still contain.
  EXPECT_EQ(StartSequence(facts, false).find("\x1b[?100"), std::string::npos);
  EXPECT_EQ(FinishSequence(facts, kind, false).find("\x1b[?100"), std::string::npos);
}

TEST(TerminalKind, TerminalWithoutAlternateScreenIsClearedAtTheEnd) {
  // No enter or leave string is set, so the finish must home the cursor and clear the screen
  // itself.
  const TerminalFacts facts = Facts("linux", 8);
  const std::string finish = FinishSequence(facts, ChooseTerminalKind(facts), false);
  EXPECT_NE(finish.find("\x1b[H\x1b[2J"), std::string::npos);
}

TEST(TerminalKind, PaddingMarksAreRemoved) {
  // A padding mark is "$<", a number with optional "*" or "/", and ">". It is cut out wherever it
  // stands, but a lone "$" or a mark without its ">" is ordinary text and must survive.
  const std::pair<const char*, const char*> cases[] = {
      {"\x1b[5m$<2>", "\x1b[5m"},
      {"$<5*/>\x1b[H", "\x1b[H"},
      {"\x1b[?5h$<100/>\x1b[?5l", "\x1b[?5h\x1b[?5l"},
      {"cost $5", "cost $5"},
      {"$<unterminated", "$<unterminated"},
  };
  for (const auto& [given, plain] : cases) EXPECT_EQ(WithoutPadding(given), plain) << given;
}

// REP where terminfo has rep; ECH only with bce too, since without it the erased cells take
// the terminal's default background instead of the one set.
TEST(TerminalKind, RepeatWithRepAndEraseOnlyWithEchAndBce) {
  // The two results are independent: the second row repeats without erasing, the last erases
  // without repeating.
  const struct {
    bool Rep, Ech, Bce;
    bool Repeat, EraseBlanks;
  } cases[] = {
      {true, true, true, true, true},     {true, false, false, true, false},
      {false, true, false, false, false}, {false, false, true, false, false},
      {false, true, true, false, true},
  };
  for (const auto& test : cases) {
    TerminalFacts facts = Facts("xterm-256color", 256);
    facts.RepeatCharacter = test.Rep;
    facts.EraseCharacters = test.Ech;
    facts.BackColourErase = test.Bce;
    const TerminalKind kind = ChooseTerminalKind(facts);
    EXPECT_EQ(kind.Repeat, test.Repeat) << test.Rep << test.Ech << test.Bce;
    EXPECT_EQ(kind.EraseBlanks, test.EraseBlanks) << test.Rep << test.Ech << test.Bce;
  }
}

}  // namespace

// A terminal smaller than the page is asked to grow only where it is an xterm outside a
// multiplexer, and only in the dimension that falls short.
TEST(TerminalKind, GrowRequestOnlyForASmallXterm) {
  // Each dimension is raised to its minimum, 25 rows or 80 columns, and otherwise kept: 20 x 100
  // asks for 25;100 and 30 x 60 for 30;80. The rows come first in the sequence.
  const struct {
    const char* Term;
    bool Multiplexer;
    int Rows, Columns;
    const char* Request;
  } cases[] = {
      {"xterm-256color", false, 24, 80, "\x1b[8;25;80t"},
      {"xterm", false, 25, 79, "\x1b[8;25;80t"},
      {"xterm-kitty", false, 30, 60, "\x1b[8;30;80t"},
      {"xterm-256color", false, 20, 100, "\x1b[8;25;100t"},
      {"xterm-256color", false, 1, 1, "\x1b[8;25;80t"},
      {"xterm-256color", false, 25, 80, ""},
      {"xterm-256color", false, 40, 120, ""},
      {"xterm-256color", true, 24, 80, ""},
      {"tmux-256color", false, 24, 80, ""},
      {"screen-256color", false, 24, 80, ""},
      {"linux", false, 24, 80, ""},
      {"rxvt-unicode-256color", false, 24, 80, ""},
      {"vt220", false, 24, 80, ""},
  };
  for (const auto& c : cases) {
    TerminalFacts facts = Facts(c.Term, 256);
    // The flag matters because TERM may still say xterm inside a multiplexer; the tmux and screen
    // names are refused even when it is false.
    facts.Multiplexer = c.Multiplexer;
    EXPECT_EQ(GrowRequest(facts, c.Rows, c.Columns), c.Request)
        << c.Term << (c.Multiplexer ? " in tmux" : "") << " " << c.Columns << " x " << c.Rows;
  }
  // ResizeRequest applies no minimum: 24 rows stay 24, where GrowRequest would ask for 25.
  EXPECT_EQ(ResizeRequest(24, 80), "\x1b[8;24;80t");
}

// The small-terminal notice advises what works in the terminal Xel runs in: tmux's command
// inside tmux (wherever tmux itself runs), xterm's in xterm itself, the window's own size in
// every other terminal, those that call themselves xterm included.
TEST(TerminalKind, SizeAdviceIsTheTerminalsOwn) {
  // TERM does not settle the advice: "xterm-256color" appears with all three results. Tmux is
  // considered before Xterm, as the second row has both flags set and expects Tmux.
  const struct {
    const char* Term;
    bool InTmux, InScreen, Xterm;
    SizeAdvice Advice;
  } cases[] = {
      {"tmux-256color", true, false, false, SizeAdvice::Tmux},
      {"tmux-256color", true, false, true, SizeAdvice::Tmux},  // tmux started in an xterm
      {"xterm-256color", true, false, false, SizeAdvice::Tmux},
      {"xterm", false, false, true, SizeAdvice::Xterm},
      {"xterm-256color", false, false, true, SizeAdvice::Xterm},
      {"screen-256color", false, true, true, SizeAdvice::Window},
      {"xterm-256color", false, false, false, SizeAdvice::Window},  // VTE, Konsole, ...
      {"xterm-kitty", false, false, false, SizeAdvice::Window},
      {"rxvt-unicode-256color", false, false, false, SizeAdvice::Window},
      {"linux", false, false, false, SizeAdvice::Window},
  };
  for (const auto& c : cases) {
    TerminalFacts facts = Facts(c.Term, 256);
    facts.InTmux = c.InTmux;
    // Screen has no field of its own here and shows up only as a multiplexer that is not tmux. Its
    // row also sets Xterm and still expects Window, so being started from an xterm must not bring
    // xterm's advice.
    facts.Multiplexer = c.InTmux || c.InScreen;
    facts.Xterm = c.Xterm;
    EXPECT_EQ(ChooseTerminalKind(facts).Advice, c.Advice)
        << c.Term << (c.InTmux ? " in tmux" : "") << (c.InScreen ? " in screen" : "")
        << (c.Xterm ? " in xterm" : "");
  }
}
