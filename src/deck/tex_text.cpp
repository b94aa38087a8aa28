/*
 * Finds marked formulas in a field and rewrites their TeX as plain UTF-8 text in one forward pass.
 * FormulasAsText copies the text between markers and hands each formula to TexAsText, which runs a
 * TexReader over it. The reader takes one token at a time from a shared position; commands and
 * scripts move that position past their arguments, and a nested reader turns most arguments into
 * text. Commands are looked up in the constant tables, and a name found nowhere is written out.
 * Malformed TeX raises no error: an unclosed group simply runs to the end.
 */
#include "deck/tex_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/utf8.h"

namespace {

// Arguments inside arguments are read no deeper than this; deeper ones are kept as written.
constexpr int MaxDepth = 32;

// ASCII letters only, whatever the locale: the bytes of a multi-byte UTF-8 character fail this
// test and so reach the output unchanged.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The Greek letters TeX names, by their place in the alphabet (Unicode's order, final sigma
// at 17): plain ones from U+0391 (capital) and U+03B1 (small), mathematical italic ones from
// U+1D6E2 and U+1D6FC.
struct GreekLetter {
  const char* Name;
  int Place;
  bool Capital;
};
// Names are compared with their case, so "delta" and "Delta" are separate entries. Place 14,
// omicron, has no entry.
constexpr GreekLetter Greek[] = {
    {"alpha", 0, false},   {"beta", 1, false},       {"gamma", 2, false}, {"delta", 3, false},
    {"epsilon", 4, false}, {"varepsilon", 4, false}, {"zeta", 5, false},  {"eta", 6, false},
    {"theta", 7, false},   {"iota", 8, false},       {"kappa", 9, false}, {"lambda", 10, false},
    {"mu", 11, false},     {"nu", 12, false},        {"xi", 13, false},   {"pi", 15, false},
    {"rho", 16, false},    {"sigma", 18, false},     {"tau", 19, false},  {"upsilon", 20, false},
    {"phi", 21, false},    {"varphi", 21, false},    {"chi", 22, false},  {"psi", 23, false},
    {"omega", 24, false},  {"Gamma", 2, true},       {"Delta", 3, true},  {"Theta", 7, true},
    {"Lambda", 10, true},  {"Xi", 13, true},         {"Pi", 15, true},    {"Sigma", 18, true},
    {"Upsilon", 20, true}, {"Phi", 21, true},        {"Psi", 23, true},   {"Omega", 24, true},
};

// Commands that stand for a sign.
struct Sign {
  const char* Name;
  const char* Text;
};
// Command searches this after the Greek letters and before the command lists below. The blanks of
// quad and qquad may meet others; Read joins them.
constexpr Sign Signs[] = {
    {"cdot", "\xC2\xB7"},
    {"times", "\xC3\x97"},
    {"div", "\xC3\xB7"},
    {"pm", "\xC2\xB1"},
    {"mp", "\xE2\x88\x93"},
    {"le", "\xE2\x89\xA4"},
    {"leq", "\xE2\x89\xA4"},
    {"ge", "\xE2\x89\xA5"},
    {"geq", "\xE2\x89\xA5"},
    {"ne", "\xE2\x89\xA0"},
    {"neq", "\xE2\x89\xA0"},
    {"approx", "\xE2\x89\x88"},
    {"equiv", "\xE2\x89\xA1"},
    {"sim", "~"},
    {"infty", "\xE2\x88\x9E"},
    {"to", "\xE2\x86\x92"},
    {"rightarrow", "\xE2\x86\x92"},
    {"leftarrow", "\xE2\x86\x90"},
    {"Rightarrow", "\xE2\x87\x92"},
    {"implies", "\xE2\x87\x92"},
    {"Leftrightarrow", "\xE2\x87\x94"},
    {"iff", "\xE2\x87\x94"},
    {"sum", "\xE2\x88\x91"},
    {"prod", "\xE2\x88\x8F"},
    {"int", "\xE2\x88\xAB"},
    {"partial", "\xE2\x88\x82"},
    {"nabla", "\xE2\x88\x87"},
    {"in", "\xE2\x88\x88"},
    {"notin", "\xE2\x88\x89"},
    {"subset", "\xE2\x8A\x82"},
    {"subseteq", "\xE2\x8A\x86"},
    {"cup", "\xE2\x88\xAA"},
    {"cap", "\xE2\x88\xA9"},
    {"forall", "\xE2\x88\x80"},
    {"exists", "\xE2\x88\x83"},
    {"neg", "\xC2\xAC"},
    {"land", "\xE2\x88\xA7"},
    {"lor", "\xE2\x88\xA8"},
    {"circ", "\xE2\x88\x98"},
    {"degree", "\xC2\xB0"},
    {"ldots", "\xE2\x80\xA6"},
    {"dots", "\xE2\x80\xA6"},
    {"cdots", "\xE2\x8B\xAF"},
    {"emptyset", "\xE2\x88\x85"},
    {"angle", "\xE2\x88\xA0"},
    {"perp", "\xE2\x8A\xA5"},
    {"parallel", "\xE2\x88\xA5"},
    {"propto", "\xE2\x88\x9D"},
    {"quad", " "},
    {"qquad", " "},
    {"mid", "|"},
};

// Commands that are a function's name, written upright.
constexpr const char* Functions[] = {
    "sin",  "cos",  "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh",
    "cosh", "tanh", "log", "ln",  "lg",  "exp", "lim",    "max",    "min",    "sup",
    "inf",  "det",  "gcd", "deg", "dim", "ker", "arg",    "mod",    "bmod",   "Pr"};

// Commands whose argument is text: written as it stands, its letters upright.
constexpr const char* TextCommands[] = {"text",       "textrm", "textbf",      "textit",
                                        "textnormal", "mathrm", "mathbf",      "mathsf",
                                        "mathtt",     "mbox",   "operatorname"};

// Commands that show nothing themselves (sizes, spacing of delimiters, styles).
constexpr const char* Invisible[] = {"left",         "right",  "big",      "Big",       "bigl",
                                     "bigr",         "Bigl",   "Bigr",     "bigg",      "Bigg",
                                     "displaystyle", "limits", "nolimits", "textstyle", "mathit",
                                     "boldsymbol",   "mathbb", "mathcal"};

template <typename Names>
bool Among(const Names& names, std::string_view name) {
  return std::any_of(std::begin(names), std::end(names),
                     [name](const char* each) { return name == each; });
}

// The superscript or subscript form of a character; 0 when Unicode has none.
char32_t Script(char c, bool super) {
  if (IsDigit(c)) {
    if (!super) return U'\u2080' + static_cast<char32_t>(c - '0');
    // Superscript 1, 2 and 3 stand in the Latin-1 block, away from the other digits, so adding the
    // digit to U+2070 works only for 0 and 4 to 9.
    return c == '1'   ? U'\u00B9'
           : c == '2' ? U'\u00B2'
           : c == '3' ? U'\u00B3'
                      : U'\u2070' + static_cast<char32_t>(c - '0');
  }
  // The order is Unicode's own, from U+207A raised and U+208A lowered, so the index is the offset:
  // '-' at index 1 gives U+207B or U+208B. Reordering this string breaks the mapping.
  static constexpr std::string_view Signs = "+-=()";
  const std::size_t sign = Signs.find(c);
  if (sign != std::string_view::npos)
    return (super ? U'\u207A' : U'\u208A') + static_cast<char32_t>(sign);
  if (super && c == 'n') return U'\u207F';
  if (super && c == 'i') return U'\u2071';
  return 0;
}

std::size_t CodePoints(std::string_view text) {
  std::size_t count = 0;
  // Every byte that is not a continuation byte starts a character, so an italic letter of four
  // bytes counts as one.
  for (const char byte : text) count += !IsUtf8Continuation(static_cast<std::uint8_t>(byte));
  return count;
}

// A part of a fraction or a root in brackets, unless it is one character or a number.
std::string Wrapped(const std::string& part) {
  // "12.5" and a single letter stay bare, while "a+b" becomes "(a+b)", so that a following "/" or
  // a root sign before it still covers the whole part. An empty part gets no brackets.
  if (CodePoints(part) <= 1 ||
      std::all_of(part.begin(), part.end(), [](char c) { return IsDigit(c) || c == '.'; })) {
    return part;
  }
  return "(" + part + ")";
}

class TexReader {
 public:
  // The reader keeps a view of the TeX and a reference to the form, so both must outlive it.
  TexReader(std::string_view tex, const FormulaForm& form, bool italic, int depth)
      : tex_(tex), form_(form), italic_(italic), depth_(depth) {}

  std::string Read() {
    std::string out;
    while (at_ < tex_.size()) Token(out);
    // Blanks as one, none at either end.
    std::string tidy;
    for (const char c : out) {
      // Only the blank itself is tested, because Token has already turned tabs and line ends into
      // blanks.
      if (c == ' ' && (tidy.empty() || tidy.back() == ' ')) continue;
      tidy += c;
    }
    while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
    return tidy;
  }

 private:
  // The next argument as written: a group's inside, a command, or one character.
  std::string_view RawArgument() {
    while (at_ < tex_.size() && tex_[at_] == ' ') ++at_;
    if (at_ >= tex_.size()) return {};
    const std::size_t start = at_;
    if (tex_[at_] == '{') {
      int open = 0;
      for (; at_ < tex_.size(); ++at_) {
        // Steps onto the escaped character, and the loop's own step then passes it.
        if (tex_[at_] == '\\') {
          ++at_;  // an escaped brace does not count
        } else if (tex_[at_] == '{') {
          ++open;
        } else if (tex_[at_] == '}' && --open == 0) {
          // For "{ab}c" the closing brace is at 3: the result is the two characters from 1, and
          // the position moves on to 4, after the brace.
          return tex_.substr(start + 1, at_++ - start - 1);
        }
      }
      // Reached when the group never closes. A backslash as the last character can have carried
      // the position one past the end, so it is set back before the rest is returned.
      at_ = tex_.size();
      return tex_.substr(start + 1);
    }
    if (tex_[at_] == '\\') {
      ++at_;
      // A command of one sign, such as "\,", is exactly two characters long.
      if (at_ < tex_.size() && !IsLetter(tex_[at_])) return tex_.substr(start, ++at_ - start);
      while (at_ < tex_.size() && IsLetter(tex_[at_])) ++at_;
      return tex_.substr(start, at_ - start);
    }
    // Takes a whole UTF-8 character, so that an argument never ends between its bytes.
    ++at_;
    while (at_ < tex_.size() && IsUtf8Continuation(static_cast<std::uint8_t>(tex_[at_]))) ++at_;
    return tex_.substr(start, at_ - start);
  }

  std::string Argument(bool italic) {
    const std::string_view raw = RawArgument();
    // The limit bounds the recursion, and with it the stack that deeply nested input can use. The
    // text returned here still has its backslashes and braces.
    if (depth_ >= MaxDepth) return std::string(raw);
    return TexReader(raw, form_, italic, depth_ + 1).Read();
  }

  void Letter(std::string& out, char c) {
    if (!italic_ || !form_.ItalicLetters) {
      out += c;
    } else if (c == 'h') {
      AppendUtf8(out, U'\u210E');  // the italic h stands apart, as Planck's constant
    } else {
      // The capitals and the small letters are two runs of 26 in alphabet order: 'x' is 23 after
      // 'a', so it becomes U+1D465.
      AppendUtf8(out, c <= 'Z' ? U'\U0001D434' + static_cast<char32_t>(c - 'A')
                               : U'\U0001D44E' + static_cast<char32_t>(c - 'a'));
    }
  }

  void Scripted(std::string& out, bool super) {
    const std::string_view raw = RawArgument();
    std::string mapped;
    // The test stops at the first character without a script form. What was mapped until then is
    // dropped, so a script is never half raised: "{10}" becomes "¹⁰", but "{2k}" goes on to the
    // written form below.
    const bool each = !raw.empty() && std::all_of(raw.begin(), raw.end(), [&](char c) {
      const char32_t script = Script(c, super);
      if (script != 0) AppendUtf8(mapped, script);
      return script != 0;
    });
    if (each) {
      out += mapped;
      return;
    }
    const std::string text =
        depth_ >= MaxDepth ? std::string(raw) : TexReader(raw, form_, italic_, depth_ + 1).Read();
    // The mark stays visible here, with brackets around anything longer than one character, so
    // that the reader sees where the script ends.
    out += super ? '^' : '_';
    out += CodePoints(text) <= 1 ? text : "(" + text + ")";
  }

  void Command(std::string& out) {
    ++at_;  // the backslash
    // A lone backslash at the end shows nothing.
    if (at_ >= tex_.size()) return;
    if (!IsLetter(tex_[at_])) {
      const char c = tex_[at_++];
      if (c == ',' || c == ';' || c == ':' || c == ' ') {
        out += ' ';
      } else if (c == '\\') {
        out += " / ";  // a line of an array or an aligned formula
      } else if (c == '|') {
        out += "\xE2\x80\x96";
      } else if (c != '!') {
        // Escaped signs such as "\{" or "\%" show the sign itself; "\!", a negative space, shows
        // nothing.
        out += c;
      }
      return;
    }
    const std::size_t start = at_;
    while (at_ < tex_.size() && IsLetter(tex_[at_])) ++at_;
    const std::string_view name = tex_.substr(start, at_ - start);
    for (const GreekLetter& letter : Greek) {
      if (name != letter.Name) continue;
      const bool italic = italic_ && form_.ItalicLetters;
      const char32_t first = letter.Capital ? (italic ? U'\U0001D6E2' : U'\u0391')
                                            : (italic ? U'\U0001D6FC' : U'\u03B1');
      // Gamma, a capital at place 2, becomes U+0393 upright or U+1D6E4 italic.
      AppendUtf8(out, first + static_cast<char32_t>(letter.Place));
      return;
    }
    for (const Sign& sign : Signs) {
      if (name == sign.Name) {
        out += sign.Text;
        return;
      }
    }
    // These are not in the table of signs because their text comes from the caller's form.
    if (name == "lt" || name == "gt") {
      out.append(name == "lt" ? form_.Less : form_.Greater);
    } else if (name == "frac" || name == "dfrac" || name == "tfrac") {
      // The numerator is read in a statement of its own: both calls move the position, and C++
      // does not fix the order in which the operands of one expression are evaluated.
      const std::string over = Argument(italic_);
      out += Wrapped(over) + "/" + Wrapped(Argument(italic_));
    } else if (name == "sqrt") {
      if (at_ < tex_.size() && tex_[at_] == '[') {  // the root's degree
        const std::size_t end = tex_.find(']', at_);
        const std::string_view degree =
            tex_.substr(at_ + 1, (end == std::string_view::npos ? tex_.size() : end) - at_ - 1);
        // Without a closing bracket the degree takes the rest of the formula, and the root's
        // argument is then empty.
        at_ = end == std::string_view::npos ? tex_.size() : end + 1;
        for (const char c : degree) {
          // Characters without a superscript form are left out: "[3]" gives "³" before the root
          // sign.
          if (const char32_t script = Script(c, true)) AppendUtf8(out, script);
        }
      }
      out += "\xE2\x88\x9A" + Wrapped(Argument(italic_));
    } else if (Among(TextCommands, name)) {
      out += Argument(false);
    } else if (name == "begin" || name == "end") {
      // Called only to move past the name, which would otherwise be shown as letters.
      RawArgument();  // the environment's name
    } else if (Among(Functions, name)) {
      out.append(name);
      // Keeps the name apart from what follows: "\log\alpha" needs the blank, while "\sin(" stays
      // closed up.
      if (at_ < tex_.size() && (tex_[at_] == ' ' || tex_[at_] == '\\' || IsLetter(tex_[at_]))) {
        out += ' ';
      }
    } else if (Among(Invisible, name)) {
      // "\left." and "\right." stand for a delimiter that is not drawn, so the dot goes too. Any
      // other delimiter is left for Token to write.
      if ((name == "left" || name == "right") && at_ < tex_.size() && tex_[at_] == '.') ++at_;
    } else {
      out.append(name);  // a command not known here: its name tells the reader most
    }
  }

  void Token(std::string& out) {
    const char c = tex_[at_];
    if (c == '\\') {
      Command(out);
      return;
    }
    // Stepping first leaves Scripted at its argument. Every path through Token moves the position
    // forward, which is what ends the loop in Read.
    ++at_;
    if (c == '^' || c == '_') {
      Scripted(out, c == '^');
    } else if (c == '{' || c == '}' || c == '$') {
      // grouping and the dollars of inline TeX show nothing
    } else if (c == '&' || c == '~' || c == '\t' || c == '\n' || c == '\r') {
      out += ' ';
    } else if (IsLetter(c)) {
      Letter(out, c);
    } else {
      out += c;
    }
  }

  std::string_view tex_;
  const FormulaForm& form_;
  bool italic_;
  int depth_;
  // The next byte to read, shared by all the methods; each leaves it just after what it consumed.
  std::size_t at_ = 0;
};

struct Marker {
  std::string_view Open, Close;
};
// No opening here is the beginning of another, "[$]" and "[$$]" differing at their third
// character, so two never match at the same place and the order does not matter.
constexpr Marker Markers[] = {
    {"[latex]", "[/latex]"}, {"[$$]", "[/$$]"}, {"[$]", "[/$]"}, {"\\(", "\\)"}, {"\\[", "\\]"}};

}  // namespace

bool MayHoldFormula(std::string_view text) {
  // "[$" covers both dollar markers. A text such as "[$5" passes too, which costs only a search; a
  // marker added to the table must be covered here as well, or its formulas could be passed over.
  return text.find("[latex]") != std::string_view::npos ||
         text.find("[$") != std::string_view::npos || text.find("\\(") != std::string_view::npos ||
         text.find("\\[") != std::string_view::npos;
}

std::string TexAsText(std::string_view tex, const FormulaForm& form) {
  return TexReader(tex, form, true, 0).Read();
}

std::string FormulasAsText(std::string_view text, const FormulaForm& form, int& count) {
  std::string out;
  std::size_t from = 0;
  // Each marker's next opening, found again only once passed: a field of many formulas is
  // read in one pass.
  std::size_t next[std::size(Markers)];
  for (std::size_t marker = 0; marker < std::size(Markers); ++marker) {
    next[marker] = text.find(Markers[marker].Open);
  }
  for (;;) {
    std::size_t first = 0;
    for (std::size_t marker = 0; marker < std::size(Markers); ++marker) {
      // A marker that does not occur is npos, the largest value: it is never below from, so it is
      // not searched for again, and it never wins the comparison for the earliest.
      if (next[marker] < from) next[marker] = text.find(Markers[marker].Open, from);
      if (next[marker] < next[first]) first = marker;
    }
    const std::size_t start = next[first];
    if (start == std::string_view::npos) break;
    const Marker& marker = Markers[first];
    const std::size_t inside = start + marker.Open.size();
    const std::size_t end = text.find(marker.Close, inside);
    if (end == std::string_view::npos) break;
    const std::string_view tex = text.substr(inside, end - inside);
    out.append(text.substr(from, start - from));
    // The formula is copied with its markers and not counted.
    if (tex.find("{{c") != std::string_view::npos) {
      out.append(text.substr(start, end + marker.Close.size() - start));
    } else {
      out += TexAsText(tex, form);
      ++count;
    }
    // In "a \(x\) b" the opening is at 2, the inside at 4 and the closing at 5, so reading goes on
    // at 7. Openings inside the formula are passed over.
    from = end + marker.Close.size();
  }
  out.append(text.substr(from));
  return out;
}
