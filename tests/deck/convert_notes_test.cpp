// convert on notes and data files written here in each shape users keep cards in (Markdown,
// org-mode, JSON, YAML, a question file written with a Unix editor): the cards and title each
// gives with no option, and the shapes refused with what the file is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "deck/check.h"
#include "deck/convert.h"
#include "deck/deck_test_support.h"
#include "deck/findings.h"

namespace {

// The lines written, without their CR LF: the title, then "question:answer" lines.
std::vector<std::string> WrittenLines(const std::string& path) {
  std::vector<std::string> lines = Lines(FileBytes(path));
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

ConvertRun ConvertIn(const TemporaryTree& tree, const std::string& name) {
  ConvertOptions options;
  options.Input = tree.Path(name);
  options.Output = tree.Path("out.xel");
  return Convert(options);
}

TEST(ConvertNotesTest, EachShapeGivesItsCardsAndTitle) {
  const struct {
    const char* Name;
    std::string Content;
    std::vector<std::string> Written;  // the title line first
  } cases[] = {
      // JSON: objects, their fields chosen as a table's columns (the id passed over); the
      // keys that name a question and an answer come first whatever their order.
      {"words.json",
       R"([{"id": 1, "name": "अण्", "meaning": "atom"}, {"id": 2, "name": "जल", "meaning": "water"}])",
       {"words", "अण्:atom", "जल:water"}},
      {"back.json",
       R"([{"answer": "Paris", "question": "France?", "level": "A1"}])",
       {"back", "France?:Paris"}},
      // A top object: its title beside a list of pairs; a list in a field is its values joined.
      {"caps.json",
       "{\"title\": \"Capitals\",\n \"cards\": [[\"France\", \"Paris\"], [\"Peru\", [\"Lima\", "
       "\"Callao\"]]]}",
       {"Capitals", "France:Paris", "Peru:Lima, Callao"}},
      {"pairs.json", R"({"Haus": "house", "Katze": "cat"})", {"pairs", "Haus:house", "Katze:cat"}},
      // YAML: a list of records, a list of pairs, a mapping of pairs.
      {"list.yaml",
       "- question: Two and two?\n  answer: four\n- question: Red or blue?\n  answer: red\n",
       {"list", "Two and two?:four", "Red or blue?:red"}},
      {"pairs.yml", "- Haus: house\n- Katze: cat\n", {"pairs", "Haus:house", "Katze:cat"}},
      {"map.yaml",
       "%YAML 1.1\n---\nHaus: house\nKatze: [cat, kitten]\n",
       {"map", "Haus:house", "Katze:cat, kitten"}},
      // Markdown: the first heading the title; a heading and its text; inline cards, ":::" each
      // way; Q: and A: lines; a "?" line between sides of several lines; front matter and code
      // are no cards.
      {"notes.md",
       "---\ntags: [words]\n---\n# German\n\n## Haus\nthe house,\na building\n\n## Animals\n"
       "Katze::cat\n- Hund:::dog\n\n```\nstd::string\n```\n\nQ: Plural\nof Haus?\nA: Häuser\n\n"
       "Two\nlines\n?\nits answer\n",
       {"German", "Haus:the house, / a building", "Katze:cat", "Hund:dog", "dog:Hund",
        "Plural / of Haus?:Häuser", "Two / lines:its answer"}},
      // org-mode: the title line; a tagged heading and its text; a question in the text, its
      // answer below in the first sub-heading; drawers, settings and untagged headings skipped.
      {"drill.org",
       "#+TITLE: Org deck\n* France :drill:\nParis\n* Sums :geo:fc:\n:PROPERTIES:\n:ID: 7\n:END:\n"
       "Two and two?\n** Answer\nfour\n** Hint\nno part of it\n* Diary\nnot a card\n",
       {"Org deck", "France:Paris", "Two and two?:four"}},
      // A question file written with a Unix editor keeps its title line.
      {"capitals.txt",
       "Capitals of Europe\nFrance : Paris\nItaly : Rome\n",
       {"Capitals of Europe", "France:Paris", "Italy:Rome"}},
  };
  for (const auto& c : cases) {
    TemporaryTree tree;
    tree.WriteFile(c.Name, c.Content);
    const ConvertRun run = ConvertIn(tree, c.Name);
    EXPECT_EQ(run.Status, ExitLoads) << c.Name << ": " << run.Err;
    EXPECT_EQ(WrittenLines(tree.Path("out.xel")), c.Written) << c.Name << ": " << run.Err;
  }
}

TEST(ConvertNotesTest, ShapesItCannotReadAreRefusedNamingTheFile) {
  const struct {
    const char* Name;
    std::string Content;
    const char* Error;
  } cases[] = {
      {"texts.json", R"(["a", "b", "c"])",
       "is JSON, but not in a shape xel-deck reads as cards (a list of objects"},
      {"cut.json", "[{\"a\": 1,\n", "is not valid JSON (byte "},
      {"deep.json", std::string(100000, '['), "is JSON nested deeper than 64 levels"},
      {"deep.yaml",
       std::string(70 * 2, '-')
           .replace(0, 140,
                    [] {
                      std::string list;
                      for (int level = 0; level < 70; ++level) list += "- ";
                      return list + "x";
                    }()),
       "is YAML nested deeper than 64 levels"},
      {"bad.yaml", "- a: [b\n", "is not valid YAML (line "},
      {"heads.md", "# Title\n## Only headings\n", "is a Markdown file, but holds no card"},
      {"plain.org", "* Diary\ntext\n", "is an org-mode file, but holds no heading tagged :drill:"},
  };
  for (const auto& c : cases) {
    TemporaryTree tree;
    tree.WriteFile(c.Name, c.Content);
    const ConvertRun run = ConvertIn(tree, c.Name);
    EXPECT_EQ(run.Status, ExitTrouble) << c.Name;
    EXPECT_NE(run.Err.find(tree.Path(c.Name) + ": error: " + c.Error), std::string::npos)
        << c.Name << ": " << run.Err;
    EXPECT_FALSE(std::filesystem::exists(tree.Path("out.xel"))) << c.Name;
  }
}

// Told by their text alone, through any name and on standard input's copy alike.
TEST(ConvertNotesTest, NotesAndDataAreToldByTheirLines) {
  const struct {
    std::string Content;
    const char* Said;
  } cases[] = {
      {"[{\"front\": \"Haus\", \"back\": \"house\"}]", "read as json (it begins as JSON does)"},
      {"---\n- [Haus, house]\n", "read as yaml (it begins with a YAML document start and a list)"},
      {"#+title: Words\n* Haus :drill:\nhouse\n",
       "read as org (it holds an org-mode #+TITLE: line)"},
      {"Haus::house\nKatze::cat\n", "read as md (most lines are question::answer)"},
      // An export whose deck column holds "::" is no Markdown.
      {"#separator:semicolon\nHaus;house;Lang::German\nKatze;cat;Lang::German\n",
       "read as tsv (it begins with #key:value header lines)"},
      // Text decks that only begin as these do stay text.
      {"[sound:a.mp3] Haus : house\n", "read as text"},
      {"{{c1::Haus}} is a house : German\n", "read as text"},
  };
  for (const auto& c : cases) {
    TemporaryTree tree;
    tree.WriteFile("deck.txt", c.Content);
    const ConvertRun run = ConvertIn(tree, "deck.txt");
    EXPECT_EQ(run.Status, ExitLoads) << c.Content << run.Err;
    EXPECT_NE(run.Err.find(c.Said), std::string::npos) << c.Content << ": " << run.Err;
  }
}

}  // namespace
