// The input box and its line editor: the keys as a table, the name filter, the mouse, and
// where the two boxes of the file dialog stand.
#include "files/input_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/global_commands.h"
#include "input/input_events.h"
#include "screen/screen.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

// Four different attributes, so that a cell's colour tells which part of the box it belongs to.
const ColourSet Colours{0x1E, 0x1B, 0x17, 0x2F};

struct BoxOutcome {
  // Set after InputBox has come back, so that a run that ended early is not taken for a cancel.
  bool Returned = false;
  bool Confirmed = false;
  std::string Value;
};

// Runs one InputBox over the script already filled.
BoxOutcome RunBox(const std::string& value, EntryKind kind, int maxLength,
                  const std::string& title = "Title", const std::string& prompt = "Prompt:") {
  BoxOutcome outcome;
  // The value is given in code page bytes but read back in its carried form, after a cancel as
  // well as after a confirm.
  UserText edited = UserText::FromCodePage(value);
  RunScripted([&] {
    outcome.Confirmed = InputBox(edited, title, prompt, kind, maxLength, Colours);
    outcome.Returned = true;
  });
  outcome.Value = edited.Carried();
  return outcome;
}

// Gives the first column of a field centred on the 80-column page: 64 cells start at (80 - 64) / 2
// + 1 = 9, and a single cell at 79 / 2 + 1 = 40, the half being dropped.
int FieldColumn(int maxLength, EntryKind kind = AnyText) {
  // A name field is at most 12 cells wide, so a maximum of 20 still gives column 35, the same as
  // for 12.
  if (kind == NameText) maxLength = std::min(maxLength, 12);
  return (80 - maxLength) / 2 + 1;
}

// ---------------------------------------------------------------------------------------------
// The keys

struct EditCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* Name;
  std::string Initial;
  EntryKind Kind;
  int MaxLength;
  // Character codes and the codes of special keys alike, played in order; 8 is Backspace. The
  // closing Enter is not listed, as the test adds it.
  std::vector<int> Keys;
  std::string Expected;
  int Position;  // where the cursor stands before Enter, 0 = before the first character
};

// A failure names the case, not the bytes of the record.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.Name; }

// Turns each character into one key code. Meant for plain ASCII, as a byte from 0x80 up may come
// out negative where char is signed.
std::vector<int> Chars(const std::string& text) { return {text.begin(), text.end()}; }

class LineEditorKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditorKeys, EditThenEnter) {
  const EditCase& c = GetParam();
  StartMachine();
  for (int key : c.Keys) Key(key);
  int cursorColumn = 0;
  // The column is read before Enter is played, because the box is gone and the cursor hidden once
  // RunBox returns.
  Check([&] { cursorColumn = VideoReadCursor(0).Column; });
  Key(Keys::Enter);
  const BoxOutcome outcome = RunBox(c.Initial, c.Kind, c.MaxLength);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_TRUE(outcome.Confirmed);
  EXPECT_EQ(outcome.Value, c.Expected);
  // Taking off the field's first column turns the screen column into a position in the text:
  // column 11 in a field starting at 9 is position 2.
  EXPECT_EQ(cursorColumn - FieldColumn(c.MaxLength, c.Kind), c.Position);
}

// Text is fresh whenever the field is entered, and a cursor key ends that without clearing it. In
// PositionSurvivesReEntry, Home and Right give position 1, Up leaves the field and comes back with
// it kept, Right moves to 2, and 'x' goes in there: "abxcd", position 3. A character the name
// filter refuses is dropped and typing goes on: in "abcdefghi.j" the full stop comes after nine
// characters, so the result is "abcdefghij".
const std::vector<EditCase> EditCases = {
    // Fresh text: the first character, Backspace or Delete replaces it all.
    {"DriveLetterReplacedThenFieldFull", "C", NameText, 1, {'d', 'e'}, "d", 1},
    {"FreshTypingReplaces", "quiz.xel", AnyText, 64, Chars("ab"), "ab", 2},
    {"FreshBackspaceClears", "abc", AnyText, 64, {8}, "", 0},
    {"FreshDeleteClears", "abc", AnyText, 64, {Keys::Del}, "", 0},
    {"EndKeepsThePrefilledText", "abc", AnyText, 64, {Keys::End, 'x'}, "abcx", 4},
    {"TabReArmsFresh", "abc", AnyText, 64, {Keys::End, Keys::Tab, 'x'}, "x", 1},
    {"ClickElsewhereReArmsFresh", "abc", AnyText, 64, {Keys::Down, 'x'}, "x", 1},
    // The cursor keys, Backspace and Delete.
    {"HomeThenInsert", "abc", AnyText, 64, {Keys::Home, 'x'}, "xabc", 1},
    {"InsertInTheMiddle", "abc", AnyText, 64, {Keys::Home, Keys::Right, 'x'}, "axbc", 2},
    {"LeftStopsAtTheStart", "ab", AnyText, 64, {Keys::Home, Keys::Left, 'x'}, "xab", 1},
    {"RightStopsAtTheEnd", "ab", AnyText, 64, {Keys::End, Keys::Right, Keys::Right}, "ab", 2},
    {"BackspaceAtTheStartDoesNothing", "abc", AnyText, 64, {Keys::Home, 8}, "abc", 0},
    {"DeleteAtTheEndDoesNothing", "abc", AnyText, 64, {Keys::End, Keys::Del}, "abc", 3},
    {"BackspaceInTheMiddle", "abcd", AnyText, 64, {Keys::End, Keys::Left, 8}, "abd", 2},
    {"DeleteInTheMiddle", "abcd", AnyText, 64, {Keys::Home, Keys::Right, Keys::Del}, "acd", 1},
    {"PositionSurvivesReEntry",
     "abcd",
     AnyText,
     64,
     {Keys::Home, Keys::Right, Keys::Up, Keys::Right, 'x'},
     "abxcd",
     3},
    // Insert and overwrite.
    {"OverwriteInTheMiddle", "abc", AnyText, 64, {Keys::Home, Keys::Ins, 'x', 'y'}, "xyc", 2},
    {"OverwriteAtTheEndAppends", "ab", AnyText, 64, {Keys::End, Keys::Ins, 'c'}, "abc", 3},
    {"InsertInAFullFieldDrops", "abc", AnyText, 3, {Keys::Home, 'x'}, "abc", 0},
    {"OverwriteInAFullFieldReplaces", "abc", AnyText, 3, {Keys::Home, Keys::Ins, 'x'}, "xbc", 1},
    {"InsertModeAgainAfterReEntry",
     "abc",
     AnyText,
     64,
     {Keys::Home, Keys::Ins, Keys::Tab, Keys::Home, 'x'},
     "xabc",
     1},
    {"CursorStopsPastAFullField", "", AnyText, 3, Chars("abcd"), "abc", 3},
    {"ControlAndOtherExtendedKeysIgnored", "", AnyText, 64, {'a', 1, 31, 256 + 60, 'b'}, "ab", 2},
    {"EmptyTextConfirmed", "abc", AnyText, 64, {8}, "", 0},
    {"TrailingBlanksDropped", "ab   ", AnyText, 64, {Keys::End}, "ab", 2},
    {"PrefillCutToTheField", "abcdef", AnyText, 4, {Keys::End}, "abcd", 4},
    // The name filter.
    {"NameRefusesPathAndPatternCharacters", "", NameText, 12, Chars("a \"%'+,/:;<=>?*[\\]^b"), "ab",
     2},
    {"NameTakesOtherCharacters", "", NameText, 12, Chars("a-_!#$&()@{}~"), "a-_!#$&()@{}", 12},
    {"NameTakesOneFullStop", "", NameText, 12, Chars("ab.c.d"), "ab.cd", 5},
    {"NameFullStopNotFirst", "", NameText, 12, Chars(".ab"), "ab", 2},
    {"NameFullStopAfterEightAtMost", "", NameText, 12, Chars("abcdefghi.j"), "abcdefghij", 10},
    {"NameFullStopAfterEight", "", NameText, 12, Chars("abcdefgh.x"), "abcdefgh.x", 10},
    {"NameFullStopNotInAShortField", "", NameText, 8, Chars("abc.d"), "abcd", 4},
    {"NameFieldCappedAtTwelve", "", NameText, 20, Chars("abcdefghijklmn"), "abcdefghijkl", 12},
    {"NameEditingKeysPass", "abc", NameText, 12, {Keys::End, 8, Keys::Home, Keys::Del}, "b", 0},
    {"AnyTextTakesEverything", "", AnyText, 64, Chars("a b*c:/\\?"), "a b*c:/\\?", 9},
};

// Names each test after its case instead of its index, so a single case can be picked out by name
// and adding a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Table, LineEditorKeys, ::testing::ValuesIn(EditCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LineEditor, InsertKeyTogglesTheCursorShape) {
  StartMachine();
  std::vector<int> shapes;
  // Queued four times below; each call notes the shape at that point of the script, and the whole
  // sequence is compared at the end.
  const auto look = [&] {
    const CursorState cursor = VideoReadCursor(0);
    EXPECT_TRUE(cursor.Visible);
    EXPECT_EQ(cursor.LastLine, 8);
    shapes.push_back(cursor.FirstLine);
  };
  Check(look);
  Key(Keys::Ins);
  Check(look);
  Key(Keys::Ins);
  Check(look);
  // Switches to overwrite first; otherwise insert mode would already be on and the Tab would prove
  // nothing.
  Key(Keys::Ins);
  Key(Keys::Tab);  // a new entry: insert mode again
  Check(look);
  Key(Keys::Enter);
  ASSERT_TRUE(RunBox("abc", AnyText, 64).Returned);
  EXPECT_EQ(shapes, (std::vector<int>{7, 1, 7, 7}));
  EXPECT_FALSE(VideoReadCursor(0).Visible);
}

TEST(LineEditor, FocusKeysLeaveTheEditorAndHandBackTheKey) {
  // The casts give the list a single element type, which the loop needs.
  for (int code : {int(Keys::Esc), int(Keys::Enter), int(Keys::Up), int(Keys::Down), int(Keys::Tab),
                   int(Keys::ShiftTab)}) {
    StartMachine();
    Key('x');
    Key(code);
    KeyCode key = 0;
    int position = 0;
    UserText text = UserText::FromCodePage("abc");
    bool returned = false;
    RunScripted([&] {
      // The editor is called without its box, to see what it hands back itself: the key that ended
      // it, the position and the text.
      LineEditor(11, 20, key, position, text, AnyText, 10, Colours);
      returned = true;
    });
    EXPECT_TRUE(returned) << code;
    EXPECT_EQ(key, code);
    // The typed 'x' replaced the fresh "abc" and stays even when Esc ended the editor. Dropping an
    // edit on cancel is therefore up to the caller, as InputBox does.
    EXPECT_EQ(text.Carried(), "x");
    EXPECT_EQ(position, 1);
    EXPECT_FALSE(VideoReadCursor(0).Visible);
  }
}

// ---------------------------------------------------------------------------------------------
// The box: confirming, cancelling, the mouse

TEST(InputBox, EscapeAndTheCloseBoxLeaveTheValueUnchanged) {
  const int closeBox = 8;  // the middle of "[■]": a 64-cell box's frame starts at column 6
  for (int way = 0; way < 2; ++way) {
    StartMachine();
    Type("edited");
    if (way == 0) {
      Key(Keys::Esc);
    } else {
      Click(7, 7);  // the close box's bracket: nothing
      // Typed after the bracket click, this shows that the box is still open and taking keys.
      Type("!");
      Click(7, closeBox);
    }
    const BoxOutcome outcome = RunBox("before", AnyText, 64);
    ASSERT_TRUE(outcome.Returned) << way;
    EXPECT_FALSE(outcome.Confirmed) << way;
    // The field's text was changed both ways, yet the value passed in must come back as it was.
    EXPECT_EQ(outcome.Value, "before") << way;
  }
}

TEST(InputBox, OkButtonConfirmsOnEveryCellAndNowhereElse) {
  // Goes one cell beyond the button on each side: it covers columns 38 to 43, so 37 and 44 must do
  // nothing.
  for (int column = 37; column <= 44; ++column) {
    StartMachine();
    Type("new");
    Click(13, column);
    // Ends the box where the click missed. Where it hit, the box has already closed and this key
    // is left over.
    Key(Keys::Esc);
    const BoxOutcome outcome = RunBox("old", AnyText, 64);
    const bool onButton = column >= 38 && column <= 43;
    EXPECT_EQ(outcome.Confirmed, onButton) << column;
    EXPECT_EQ(outcome.Value, onButton ? "new" : "old") << column;
  }
}

TEST(InputBox, PressInTheFieldPlacesTheCursor) {
  const int field = FieldColumn(64);  // 9
  struct ClickCase {
    int Column;
    std::string Expected;
  };
  // Column 11 is two cells into the field, so 'x' goes in after "ab". A click beyond the six
  // characters, at field + 30, puts the cursor at the end of the text, and so does the cell just
  // after the 64-cell field. The text is kept each time, so such a click also ends its fresh
  // state.
  for (const ClickCase& c : {ClickCase{field + 2, "abxcdef"}, ClickCase{field, "xabcdef"},
                             ClickCase{field + 30, "abcdefx"}, ClickCase{field + 64, "abcdefx"}}) {
    StartMachine();
    Click(11, c.Column);
    Type("x");
    Key(Keys::Enter);
    EXPECT_EQ(RunBox("abcdef", AnyText, 64).Value, c.Expected) << c.Column;
  }
  // Left of the field and one past the cell after it: the text is fresh again.
  for (int column : {field - 1, field + 65}) {
    StartMachine();
    // End makes the text no longer fresh, so that the lone "x" in the result can only come from
    // the click having made it fresh again.
    Key(Keys::End);
    Click(11, column);
    Type("x");
    Key(Keys::Enter);
    EXPECT_EQ(RunBox("abcdef", AnyText, 64).Value, "x") << column;
  }
}

TEST(InputBox, ScreenBeneathComesBackExactly) {
  StartMachine();
  // The page is filled before the image is taken, so a cell that the box failed to put back would
  // stand out.
  FillPage();
  const std::string before = PageImageWithoutClock();
  Type("abc");
  Key(Keys::Enter);
  ASSERT_TRUE(RunBox("", NameText, 12).Returned);
  EXPECT_TRUE(SamePage(before, PageImageWithoutClock()));
}

TEST(InputBox, HelpOpensOverTheBoxAndTheFieldGoesOn) {
  // F1 reaches ShowHelp through these global commands; they are cleared at the end so that later
  // tests run without them.
  SetGlobalKeyCommands(ShowHelp, ConfirmQuit);
  StartMachine();
  std::string box;
  Type("ab");
  // The box is recorded from inside the script, as it is on the screen only while RunBox is under
  // way.
  Check([&] { box = PageImageWithoutClock(); });
  Key(Keys::F1);
  Check([] { EXPECT_NE(RowText(4).find("The file format of Xel files"), std::string::npos); });
  Key(Keys::Esc);
  Check([&] {
    EXPECT_TRUE(SamePage(box, PageImageWithoutClock()));
    // Two characters were typed, so the cursor must be back in column 9 + 2 = 11.
    EXPECT_EQ(VideoReadCursor(0).Column, FieldColumn(64) + 2);
  });
  // The result "abc" shows that the help did not make the text fresh again; otherwise this key
  // would have replaced "ab".
  Type("c");
  Key(Keys::Enter);
  EXPECT_EQ(RunBox("", AnyText, 64).Value, "abc");
  SetGlobalKeyCommands(nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Where the boxes stand

TEST(InputBox, DriveBoxGeometry) {
  StartMachine();
  FillPage();
  Check([] {
    // The window is 26 columns of text wide: the frame spans columns 26 to 55, rows 7 to 14.
    EXPECT_EQ(CharacterAt(7, 26), 0xC9);
    EXPECT_EQ(CharacterAt(7, 55), 0xBB);
    EXPECT_EQ(CharacterAt(14, 26), 0xC8);
    EXPECT_EQ(CharacterAt(14, 55), 0xBC);
    // The cell just left of the corner still has another colour, so the frame does not start
    // earlier.
    EXPECT_NE(AttributeAt(7, 25), Colours.frame);
    // The shadow is the frame moved down one row and right two columns: 26 to 55 become 28 to 57.
    EXPECT_TRUE(RowHasAttribute(15, 28, 57, ShadowAttribute));
    EXPECT_EQ(TextAt(7, 27, 29), "[\xFE]");
    EXPECT_TRUE(RowHasAttribute(7, 27, 29, Colours.frame));
    // Columns 27 to 54 are the 28 cells between the borders; the comparison covers them all, so it
    // also shows that the filled page does not come through beside the title.
    EXPECT_EQ(TextAt(8, 27, 54), "         New Drive          ");
    EXPECT_EQ(TextAt(9, 27, 54), "     Enter drive letter:    ");
    EXPECT_TRUE(RowHasAttribute(9, 32, 50, Colours.text));
    EXPECT_EQ(TextAt(10, 27, 54), std::string(28, ' '));
    // The one-cell field at (11, 40), with the cursor in it.
    EXPECT_EQ(TextAt(11, 40, 40), "C");
    EXPECT_TRUE(RowHasAttribute(11, 40, 40, Colours.highlight));
    // The cells on both sides have another colour, which shows that the field is exactly one cell
    // wide.
    EXPECT_NE(AttributeAt(11, 39), Colours.highlight);
    EXPECT_NE(AttributeAt(11, 41), Colours.highlight);
    const CursorState cursor = VideoReadCursor(0);
    EXPECT_EQ(cursor.Row, 11);
    EXPECT_EQ(cursor.Column, 40);
    EXPECT_TRUE(cursor.Visible);
    EXPECT_EQ(TextAt(13, 38, 43), "[ Ok ]");
    EXPECT_TRUE(RowHasAttribute(13, 38, 43, Colours.highlight));
  });
  Key('q');
  // The letter replaced the fresh "C" and filled the field, so the cursor waits in the cell after
  // it.
  Check([] { EXPECT_EQ(VideoReadCursor(0).Column, 41); });  // one past the field
  Key(Keys::Enter);
  const BoxOutcome outcome = RunBox("C", NameText, 1, "New Drive", "Enter drive letter:");
  EXPECT_EQ(outcome.Value, "q");
}

TEST(InputBox, FileNameBoxGeometry) {
  StartMachine();
  FillPage();
  Check([] {
    // 66 columns of text: the frame spans columns 6 to 75, rows 7 to 14.
    EXPECT_EQ(CharacterAt(7, 6), 0xC9);
    EXPECT_EQ(CharacterAt(7, 75), 0xBB);
    EXPECT_EQ(CharacterAt(14, 6), 0xC8);
    EXPECT_EQ(TextAt(7, 7, 9), "[\xFE]");
    EXPECT_EQ(TextAt(8, 38, 43), " Open ");
    EXPECT_EQ(TextAt(9, 7, 74), std::string(68, ' '));
    EXPECT_EQ(TextAt(10, 8, 25), " Enter file name: ");
    EXPECT_TRUE(RowHasAttribute(10, 9, 24, Colours.text));
    // The field: row 11, columns 9 to 72.
    const std::string name = "C:\\QUIZ\\CAPITALS.XEL";
    // The name has 20 characters, so 44 blanks must fill the field up to column 72.
    EXPECT_EQ(TextAt(11, 9, 72), name + std::string(64 - name.size(), ' '));
    EXPECT_TRUE(RowHasAttribute(11, 9, 72, Colours.highlight));
    EXPECT_NE(AttributeAt(11, 8), Colours.highlight);
    EXPECT_NE(AttributeAt(11, 73), Colours.highlight);
    // On opening, the cursor stands on the first character, not after the last one.
    EXPECT_EQ(VideoReadCursor(0).Column, 9);
    EXPECT_EQ(TextAt(13, 38, 43), "[ Ok ]");
  });
  // Enter on untouched fresh text confirms it as it stands; only typing, Backspace or Delete would
  // have replaced it.
  Key(Keys::Enter);
  const BoxOutcome outcome =
      RunBox("C:\\QUIZ\\CAPITALS.XEL", AnyText, 64, "Open", "Enter file name:");
  EXPECT_TRUE(outcome.Confirmed);
  EXPECT_EQ(outcome.Value, "C:\\QUIZ\\CAPITALS.XEL");
}

}  // namespace
