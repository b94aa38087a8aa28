// The pieces of convert: encodings, transliteration, HTML, cloze notes and card lines.
#include "deck/deck_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/question_format.h"
#include "deck/deck_html.h"
#include "deck/deck_test_support.h"
#include "deck/deck_writer.h"
#include "deck/findings.h"
#include "deck/tex_text.h"
#include "platform/cp437.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"
#include "support/latin_text.h"

namespace {

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int count = 0; count < times; ++count) repeated += text;
  return repeated;
}

TEST(DeckTextTest, TheEncodingIsGuessedFromAllTheBytes) {
  struct Case {
    std::string Bytes;
    InputEncoding Expected;
  };
  const Case cases[] = {
      {"plain ascii\n", InputEncoding::Utf8},
      {"caf\xC3\xA9\n", InputEncoding::Utf8},
      {"\xEF\xBB\xBFhi\n", InputEncoding::Utf8},
      {"M\x81hle K\x84se sch\x94n Stra\xE1"
       "e\n",
       InputEncoding::Cp437},  // German in 437
      {"caf\xE9 d\xE9j\xE0 \xE0 la cr\xE8me\n", InputEncoding::Windows1252},
      {"\x93quoted\x94 and don\x92t\n", InputEncoding::Windows1252},
      {"\x9D undefined in 1252 \xE9\xE9\n", InputEncoding::Cp437},
      {"caf\xC3\xA9 then \xE9\n", InputEncoding::Windows1252},  // not UTF-8 throughout
      // UTF-8 letters before the byte that ends it count as the bytes they are.
      {"Gr\xC3\xB6\xC3\x9F"
       "e M\xC3\xBC\xC3\xA4"
       "de \x84\n",
       InputEncoding::Windows1252},
      {"\xC3\xBC\xC3\xA4 \x81\n", InputEncoding::Cp437},
      {"\xC3\x91\xC3\x92 \xC2\x9D \x82\x82\x82\x82\x82\xFF\n", InputEncoding::Cp437},
      {"\xC3\x91\xC3\x92\xC3\x93 \x82\x82\x82\x82\x82\xFF\n", InputEncoding::Windows1252},
  };
  for (const Case& test : cases) {
    EncodingGuess whole, pieces;
    whole.Feed(test.Bytes);
    // Fed in pieces of one byte: a sequence split across reads decodes the same.
    for (const char byte : test.Bytes) pieces.Feed(std::string_view(&byte, 1));
    EXPECT_EQ(whole.Result(), test.Expected) << test.Bytes;
    EXPECT_EQ(pieces.Result(), test.Expected) << test.Bytes;
    // A curly quote is read by the byte after it, which a piece of one byte does not show.
    if (test.Bytes.find_first_of("\x91\x92\x93\x94") == std::string::npos) {
      EXPECT_EQ(whole.Cp437Letters, pieces.Cp437Letters) << test.Bytes;
      EXPECT_EQ(whole.WindowsLetters, pieces.WindowsLetters) << test.Bytes;
    }
  }
}

// Text of European languages is counted sixteen bytes at a time: random Latin text, valid UTF-8
// throughout or broken by a byte that is not (from which on every byte is counted alone), is
// counted as one byte at a time counts it.
TEST(DeckTextTest, LatinTextIsGuessedAsByteByByte) {
  std::mt19937 random(3);
  for (int deck = 0; deck < 300; ++deck) {
    std::string bytes;
    while (bytes.size() < 200 + random() % 400) bytes += RandomLatinLine(random, 20) + "\n";
    if (deck % 3 == 1) bytes.insert(random() % bytes.size(), "\x84");  // code page 437's ä
    if (deck % 3 == 2) bytes.insert(random() % bytes.size(), "\x9D\xE9");
    EncodingGuess whole, pieces;
    whole.Feed(bytes);
    for (const char byte : bytes) pieces.Feed(std::string_view(&byte, 1));
    EXPECT_EQ(whole.ValidUtf8, pieces.ValidUtf8) << bytes;
    EXPECT_EQ(whole.Cp437Letters, pieces.Cp437Letters) << bytes;
    EXPECT_EQ(whole.WindowsLetters, pieces.WindowsLetters) << bytes;
    EXPECT_EQ(whole.WindowsUndefined, pieces.WindowsUndefined) << bytes;
    EXPECT_EQ(whole.Previous, pieces.Previous) << bytes;
    EXPECT_EQ(whole.Result(), pieces.Result()) << bytes;
  }
}

TEST(DeckTextTest, TextBecomesCodePage437TransliteratedWhereItLacksACharacter) {
  struct Case {
    std::string Utf8;
    std::string Cp437;
    bool Changed;
  };
  const Case cases[] = {
      {"\xC3\xA9t\xC3\xA9", "\x82t\x82", false},  // é is the code page's own
      {"stra\xC3\x9F"
       "e",
       "stra\xE1"
       "e",
       false},                            // ß
      {"\xC5\x93uvre", "oeuvre", true},   // œ
      {"\xC3\xB8l", "ol", true},          // ø
      {"5 \xE2\x82\xAC", "5 EUR", true},  // €
      {"\xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x98y\xE2\x80\x99", "\"x\" 'y'", true},
      {"a \xE2\x86\x92 b", "a -> b", true},  // → is code page byte 26, Ctrl-Z: not written
      {"\xE2\x99\xA5", "\x03", false},       // ♥ is byte 3, which the loader reads as text
      {"\xC9\xA3", "?", true},               // ɣ has no transliteration
      {"a\tb", "a b", false},
      {"a\x01"
       "b",
       "a b", true},
      {"\xC2\xBD", "\xAB", false},  // ½
  };
  for (const Case& test : cases) {
    const Cp437Text text = ToCp437(test.Utf8);
    EXPECT_EQ(text.Bytes, test.Cp437) << test.Utf8;
    EXPECT_EQ(!text.Changes.empty(), test.Changed) << test.Utf8 << ": " << text.Changes;
  }
}

TEST(DeckTextTest, TransliterationDoesNotDependOnTheUsersLocale) {
  const char* saved = setlocale(LC_ALL, nullptr);
  const std::string before = saved ? saved : "C";
  setlocale(LC_ALL, "C");
  EXPECT_EQ(ToCp437("\xC5\x92").Bytes, "OE");  // Œ: a character not asked for yet
  setlocale(LC_ALL, before.c_str());
}

TEST(DeckTextTest, InputBytesAreReadInTheirEncoding) {
  std::string out;
  AppendAsUtf8("\x82\xE1\x03", InputEncoding::Cp437, out);
  EXPECT_EQ(out, "\xC3\xA9\xC3\x9F\xE2\x99\xA5");
  out.clear();
  AppendAsUtf8("\x80\xE9\x9C", InputEncoding::Windows1252, out);
  EXPECT_EQ(out, "\xE2\x82\xAC\xC3\xA9\xC5\x93");
}

TEST(DeckHtmlTest, FieldsAreReadAsBrowsersReadThem) {
  struct Case {
    std::string Html;
    std::string Text;
    int Images;
  };
  const Case cases[] = {
      {"<b>bold</b> and <i>it</i>", "<bold> and <it>", 0},  // Xel's emphasis
      {"<b>a <i>b</i> </b>c<u></u>", "<a b> c", 0},
      {"x <strong><br></strong>y", "x / y", 0},
      {"one<br>two<br/><br />three", "one / two / three", 0},
      {"<div>a</div><div>b</div>", "a / b", 0},
      {"<br>lead and tail<br>", "lead and tail", 0},
      {"<ul><li>x</li><li>y</li></ul>", "x / y", 0},
      {"<p>p1</p><p>p2</p>", "p1 / p2", 0},
      {"&lt;tag&gt; &amp; &quot;q&quot; &eacute;&#233;&#xe9;",
       "\xE2\x80\xB9tag\xE2\x80\xBA & \"q\" \xC3\xA9\xC3\xA9\xC3\xA9", 0},
      {"a&nbsp;&nbsp;b", "a b", 0},
      {"line\nend", "line / end", 0},
      {"pic <img src=\"a.png\"> here", "pic here", 1},
      {"<span style=\"x\">in</span><script>bad()</script>", "in", 0},
      // What the maker hid stays hidden.
      {"a<span style=\"color:red; DISPLAY : none\">hid</span>b", "ab", 0},
      {"a<div hidden>hid</div>b", "a / b", 0},
      {"a<p style=\"visibility:hidden\">hid</p>", "a", 0},
      {"word <button onclick=\"x()\">Translate</button> <input type=text>", "word", 0},
      {"<style>.x{}</style>q<select><option>o</option></select>", "q", 0},
      {"<style>.card .hint, b.tr { display: NONE }</style>a <span class=\"x hint\">h</span>"
       "<b class=tr>t</b> b",
       "a b", 0},
  };
  for (const Case& test : cases) {
    DroppedMedia dropped;
    EXPECT_EQ(HtmlToText(test.Html, dropped), test.Text) << test.Html;
    EXPECT_EQ(dropped.Images, test.Images) << test.Html;
  }
}

// TeX as text: the plain form (code page 437's) and the italic one, whose letters keep their
// case whatever the loader does.
TEST(TexTextTest, FormulasReadAsText) {
  const FormulaForm plain{false, "<", ">"};
  const struct {
    std::string Tex, Plain;
  } cases[] = {
      {"x^{2}", "x\xC2\xB2"},
      {"x^{10} + a_{i} + y^{ab}", "x\xC2\xB9\xE2\x81\xB0 + a_i + y^(ab)"},
      {"\\frac{a}{b} = \\frac{a+b}{2}", "a/b = (a+b)/2"},
      {"\\alpha \\cdot \\Omega \\le 1", "\xCE\xB1 \xC2\xB7 \xCE\xA9 \xE2\x89\xA4 1"},
      {"\\sqrt{x+1} \\sqrt[3]{8}",
       "\xE2\x88\x9A(x+1) \xC2\xB3\xE2\x88\x9A"
       "8"},
      {"\\sin x \\text{ if } x \\lt 1", "sin x if x < 1"},
      {"$\\left( \\mathrm{d}t \\right)$", "( dt )"},
      {"a \\\\ b & c \\foo", "a / b c foo"},
      {"{{{{{{{{x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(TexAsText(c.Tex, plain), c.Plain) << c.Tex;
  EXPECT_EQ(TexAsText("C_{e} h \\Delta", FormulaForm{}),
            "\xF0\x9D\x90\xB6_\xF0\x9D\x91\x92 \xE2\x84\x8E \xF0\x9D\x9B\xA5");
  // Each marker dropped; one without its end, or around a cloze deletion, left as it stands.
  int count = 0;
  EXPECT_EQ(FormulasAsText("[latex]$x^2$[/latex], \\(y\\), [$$]z[/$$] \\[w", plain, count),
            "x\xC2\xB2, y, z \\[w");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(FormulasAsText("\\( {{c1::x}} \\)", plain, count), "\\( {{c1::x}} \\)");
  EXPECT_EQ(count, 3);
}

TEST(DeckHtmlTest, TagsAndReferencesMarkAFieldAsHtml) {
  EXPECT_TRUE(LooksLikeHtml("a <b>b</b>"));
  EXPECT_TRUE(LooksLikeHtml("x<br>"));
  EXPECT_TRUE(LooksLikeHtml("Tom &amp; Jerry"));
  EXPECT_TRUE(LooksLikeHtml("&#233;"));
  EXPECT_FALSE(LooksLikeHtml("a < b > c"));
  EXPECT_FALSE(LooksLikeHtml("fish & chips; peas"));
  EXPECT_FALSE(LooksLikeHtml("x<3"));
}

TEST(DeckHtmlTest, SoundsAreDropped) {
  DroppedMedia dropped;
  EXPECT_EQ(WithoutSounds("[sound:a.mp3]word[sound:b.ogg]", dropped), "word");
  EXPECT_EQ(dropped.Sounds, 2);
}

TEST(DeckHtmlTest, AClozeNoteGivesOneCardPerNumber) {
  using Cards = std::vector<std::pair<std::string, std::string>>;
  const auto ClozeCards = [](std::string_view text) {
    const ClozeNote note(text);
    Cards cards(static_cast<std::size_t>(note.Cards()));
    for (int index = 0; index < note.Cards(); ++index) {
      note.Card(index, cards[index].first, cards[index].second);
    }
    return cards;
  };
  EXPECT_EQ(ClozeCards("no cloze here"), Cards{});
  EXPECT_EQ(ClozeCards("{{c1::Ottawa}} is in {{c2::Canada}}"),
            (Cards{{"[...] is in Canada", "Ottawa"}, {"Ottawa is in [...]", "Canada"}}));
  EXPECT_EQ(ClozeCards("{{c1::H::element}}{{c1::2}}O is {{c2::water}}"),
            (Cards{{"[element][...]O is water", "H, 2"}, {"H2O is [...]", "water"}}));
  EXPECT_EQ(ClozeCards("{{c3::late}} {{c1::early}}"),
            (Cards{{"late [...]", "early"}, {"[...] early", "late"}}));
  EXPECT_EQ(ClozeCards("{{c::broken}} {{cx::no}}"), Cards{});
  // Nested deletions: each card asks for its own, the others shown as text.
  EXPECT_EQ(ClozeCards("{{c1::a{{c2::b}}c}}"), (Cards{{"[...]", "abc"}, {"a[...]c", "b"}}));
  EXPECT_EQ(ClozeCards("x {{c1::a{{c2::b::h2}}c::h1}} {{c2::d}}"),
            (Cards{{"x [h1] d", "abc"}, {"x a[h2]c [...]", "b, d"}}));
  EXPECT_EQ(ClozeCards("{{c1::a{{c1::b}}c}}"), (Cards{{"[...]", "abc"}}));
  // Openings never closed, and closings never opened, are text.
  EXPECT_EQ(ClozeCards("}} {{c1::open {{c2::b}} and {{c3::x::hint"),
            (Cards{{"}} {{c1::open [...] and {{c3::x::hint", "b"}}));
  EXPECT_EQ(ClozeCards("{{c1::a::h"), Cards{});
}

// The UTF-8 form keeps every character Xel shows, in NFC; what it cannot show becomes '?'.
TEST(DeckTextTest, CarriedTextKeepsEveryCharacterXelShows) {
  const struct {
    std::string Utf8, Carried, Changes;
  } cases[] = {
      {"plain", "plain", ""},
      {"\xD0\xB6 caf\xC3\xA9", "\x1A\xD0\xB6 caf\x82", ""},
      {"e\xCC\x81 q\xCC\x81", "\x82 q\x1A\xCC\x81", ""},  // NFC joins only where it can
      {"\xF0\x9F\x90\xB1", "\x1A\xF0\x9F\x90\xB1", ""},
      {"a\tb\nc", "a b c", ""},
      {"x\x01y", "x?y", "'control character U+0001' as '?'"},
      {"\xC2\x85", "?", "'control character U+0085' as '?'"},
      {"\xCD\xB8", "?", "'U+0378' as '?'"},  // unassigned
      {"a\xFF", "a?", "'\\xff' as '?'"},
  };
  for (const auto& c : cases) {
    const Cp437Text text = ToCarried(c.Utf8);
    EXPECT_EQ(text.Bytes, c.Carried) << c.Utf8;
    EXPECT_EQ(text.Changes, c.Changes) << c.Utf8;
  }
  // The classic form reads NFC too: 'e' and a combining acute are code page 437's 'é'.
  EXPECT_EQ(ToCp437("cafe\xCC\x81").Bytes, "caf\x82");
}

// The quick way through Latin text gives what the carrier makes of the same UTF-8 one character
// at a time: random card texts of letters, ASCII and what leaves the quick way, short ones
// (read padded) and long ones.
TEST(DeckTextTest, RandomLatinTextCarriesAsTheCarrierMakesIt) {
  std::mt19937 random(5);
  for (int card = 0; card < 2000; ++card) {
    const std::string utf8 = RandomLatinLine(random, random() % (card % 10 == 0 ? 300 : 40));
    EXPECT_EQ(ToCarried(utf8).Bytes, *CarriedText(utf8)) << utf8;
  }
}

// Letters below U+0100, alone and between runs of ASCII and of other letters, carry as the
// character one at a time would, and their UTF-8 comes back from the carried text.
TEST(DeckTextTest, LatinLettersCarryAsOneCharacterAtATimeDoes) {
  for (char32_t codePoint = 0xA0; codePoint < 0x100; ++codePoint) {
    std::string letter;
    AppendUtf8(letter, codePoint);
    std::string carriedLetter;
    AppendCharacter(carriedLetter, codePoint);
    for (const char* const start : {"", "M",
                                    "Stra\xC3\x9F"
                                    "e und Br\xC3\xBC"
                                    "cke "}) {
      const std::string before = start;
      const std::string utf8 = before + letter + "nig" + letter + letter + "\xC3\xA9t\xC3\xA9";
      const std::string carriedBefore = ToCarried(before).Bytes;
      const std::string expected =
          carriedBefore + carriedLetter + "nig" + carriedLetter + carriedLetter + "\x82t\x82";
      EXPECT_EQ(ToCarried(utf8).Bytes, expected) << utf8;
      if (carriedLetter.size() == 1 &&
          Cp437ToUnicode(static_cast<std::uint8_t>(carriedLetter[0])) == codePoint) {
        EXPECT_EQ(Utf8Text(expected), utf8) << utf8;
      }
    }
  }
}

// The title within what the loader reads and shows, never reading like a question.
TEST(DeckWriterTest, TheTitleAsTheLoaderReadsAndCheckAcceptsIt) {
  const std::string kanji = "\x1A\xE8\xAA\x9E";
  const struct {
    std::string Utf8;
    QuestionEncoding Encoding;
    std::string Title;
    bool Changed;
  } cases[] = {
      {"Chapter 1: verbs", QuestionEncoding::Utf8, "Chapter 1; verbs", true},
      {"ab:c", QuestionEncoding::Utf8, "ab:c", false},  // no question line: left alone
      {"  " + std::string(100, 't'), QuestionEncoding::Utf8, std::string(72, 't'), true},
      {Repeated("\xE8\xAA\x9E", 50), QuestionEncoding::Utf8, Repeated(kanji, 36), true},
      {"\xD0\x94\xD0\xBE\xD0\xBC", QuestionEncoding::Utf8, "\x1A\xD0\x94\x1A\xD0\xBE\x1A\xD0\xBC",
       false},
      {"\xD0\x94\xD0\xBE\xD0\xBC", QuestionEncoding::Cp437, "???", true},
  };
  for (const auto& c : cases) {
    std::string changes;
    EXPECT_EQ(TitleLine(c.Utf8, c.Encoding, changes), c.Title) << c.Utf8;
    EXPECT_EQ(!changes.empty(), c.Changed) << c.Utf8 << ": " << changes;
  }
}

// Each card's line is read back by the loader's own rules as the card, with blanks only
// where the loader needs them, before the colon.
TEST(DeckWriterTest, ACardsLineIsTheShortestTheLoaderReadsBackAsTheCard) {
  struct Case {
    std::string Question, Answer;
    std::string Line;
    bool Changed;
  };
  const std::vector<Case> cases = {
      {"Hund", "dog", "Hund:dog", false},
      {"a", "b", "a   :b", true},  // padded: a change as any other
      {"ab", "", "ab   :", true},
      {"abcde", "", "abcde:", false},
      {"x", "longer", "x :longer", true},
      {"3:4", "ratio", "3;4:ratio", true},
      {";-)", "wink", "\xFF;-):wink", true},
      {":x", "y", "\xFF;x :y", true},
      {"q", std::string(5000, 'a'), "q :" + std::string(4093, 'a'), true},
      {"qq", std::string(5000, 'a'), "qq:" + std::string(4093, 'a'), true},
      {std::string(5000, 'q'), "a", std::string(4095, 'q') + ":", true},
      // Carried text: the rules count characters, not the bytes that carry them.
      {"\x1A\xE6\x97\xA5", "\x1A\xE6\x9C\xAC", "\x1A\xE6\x97\xA5   :\x1A\xE6\x9C\xAC", true},
      {";\x1A\xD0\xB6", "x", "\xFF;\x1A\xD0\xB6 :x", true},
      {"q", Repeated("\x1A\xD0\xB6", 5000), "q :" + Repeated("\x1A\xD0\xB6", 4093), true},
      {Repeated("\x1A\xD0\xB6", 5000), "a", Repeated("\x1A\xD0\xB6", 4095) + ":", true},
  };
  for (const Case& test : cases) {
    DeckCard card;
    card.Question = test.Question;
    card.Answer = test.Answer;
    const CardLine line = LineOfCard(card);
    EXPECT_EQ(line.Text, test.Line) << test.Question;
    EXPECT_EQ(!line.Changes.empty(), test.Changed) << test.Question;
    ASSERT_EQ(ClassifyLine(line.Text), LineKind::Question) << test.Question;
    EXPECT_LE(CharacterCount(line.Text), LineBound);
  }
}

// Code page 437 bytes that happen to form UTF-8 would be read by the loader as UTF-8: such a
// file is written in UTF-8 and still loads as the same bytes.
TEST(DeckWriterTest, CodePageBytesThatLookLikeUtf8StillLoadAsMeant) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  // ├⌐ in UTF-8: code page bytes C3 A9, which are é in UTF-8.
  tree.WriteFile("d.txt", "\xE2\x94\x9C\xE2\x8C\x90x : y\xE2\x99\xA5\n");
  ConvertOptions options;
  options.Input = "d.txt";
  options.Output = "d.xel";
  options.Title = "T";
  options.Encoding = QuestionEncoding::Cp437;
  const ConvertRun run = Convert(options);
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(LoadedCards(tree.Path("d.xel")), (CardList{{"\xC3\xA9x", "Y\x03"}}));
}

}  // namespace
