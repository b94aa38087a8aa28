#include "deck/deck_html.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "deck/deck_text.h"

namespace {

bool IsAsciiAlpha(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

// Text built piece by piece, where a line break between pieces becomes " / " and an emphasis
// Xel's "<...>" around the characters it holds (none when it holds none).
struct SlashedText {
  std::string Text;
  bool BreakPending = false;
  int Emphasis = 0;              // emphasis elements open
  bool EmphasisShown = false;    // the '<' of the open emphasis written
  bool EmphasisPending = false;  // an emphasis open, its '<' not yet written

  void Break() { BreakPending = !Text.empty(); }
  void Blank() {
    if (!Text.empty() && !BreakPending && Text.back() != ' ') Text += ' ';
  }
  void Character(char character) {
    if (BreakPending) {
      while (!Text.empty() && Text.back() == ' ') Text.pop_back();
      Text += " / ";
      BreakPending = false;
    }
    if (EmphasisPending) {
      Text += '<';
      EmphasisPending = false;
      EmphasisShown = true;
    }
    Text += character;
  }
  void Characters(std::string_view characters) {
    for (const char character : characters) Character(character);
  }
  void OpenEmphasis() {
    if (Emphasis++ == 0) EmphasisPending = true;
  }
  void CloseEmphasis() {
    if (Emphasis == 0 || --Emphasis > 0) return;
    EmphasisPending = false;
    if (!std::exchange(EmphasisShown, false)) return;
    bool blank = false;  // a blank before the end goes after it
    while (!Text.empty() && Text.back() == ' ') {
      Text.pop_back();
      blank = true;
    }
    Text += '>';
    if (blank) Text += ' ';
  }
  std::string Finish() {
    CloseEmphasis();
    while (!Text.empty() && Text.back() == ' ') Text.pop_back();
    return std::move(Text);
  }
};

// Adds a text node's content: blanks and line ends as HTML treats them, a no-break space as a
// blank (flash-card programs write them for spacing).
void AddHtmlText(std::string_view content, SlashedText& out, const CardTextForm& form,
                 DroppedMedia& dropped) {
  for (std::size_t index = 0; index < content.size(); ++index) {
    const char character = content[index];
    if (character == '\n' || character == '\r') {
      out.Break();
    } else if (IsBlank(character) || character == '\f' || character == '\v') {
      out.Blank();
    } else if (character == '\xC2' && index + 1 < content.size() && content[index + 1] == '\xA0') {
      ++index;
      out.Blank();
    } else if (character == '<' || character == '>') {
      out.Characters(character == '<' ? form.Less : form.Greater);
      ++dropped.Brackets;
    } else {
      out.Character(character);
    }
  }
}

bool NameIs(const char* name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(),
                     [name](const char* each) { return std::strcmp(name, each) == 0; });
}

bool IsBreakElement(const char* name) {
  return NameIs(name, {"br", "div", "p", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol",
                       "table", "hr"});
}

bool IsEmphasisElement(const char* name) { return NameIs(name, {"b", "strong", "i", "em", "u"}); }

// Lower case, without blanks: CSS declarations as they are compared here.
std::string Squeezed(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return out;
}

bool Hides(std::string_view declarations) {
  const std::string squeezed = Squeezed(declarations);
  return squeezed.find("display:none") != std::string::npos ||
         squeezed.find("visibility:hidden") != std::string::npos;
}

// The classes a style sheet hides: each rule that hides, each of its selectors whose last part
// names a class (".hint", "span.hint", ".card .hint").
void AddHiddenClasses(std::string_view css, std::set<std::string>& classes) {
  for (std::size_t at = 0; at < css.size() && classes.size() < 256;) {
    const std::size_t open = css.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = std::min(css.find('}', open), css.size());
    const std::string_view selectors = css.substr(at, open - at);
    at = close + 1;
    if (!Hides(css.substr(open + 1, close - open - 1))) continue;
    for (std::size_t from = 0; from <= selectors.size();) {
      const std::size_t comma = std::min(selectors.find(',', from), selectors.size());
      std::string_view selector = selectors.substr(from, comma - from);
      from = comma + 1;
      const std::size_t end = selector.find_last_not_of(" \t\r\n");
      selector = selector.substr(0, end == std::string_view::npos ? 0 : end + 1);
      const std::size_t last = selector.find_last_of(" \t\r\n>+~");
      if (last != std::string_view::npos) selector = selector.substr(last + 1);
      const std::size_t dot = selector.rfind('.');
      if (dot == std::string_view::npos ||
          selector.find_first_of(":[#", dot) != std::string_view::npos) {
        continue;
      }
      const std::string_view name = selector.substr(dot + 1);
      if (!name.empty()) classes.emplace(name);
    }
  }
}

// True for an element a browser shows nothing of, or whose maker hid it (by an attribute, or by
// a class a style sheet before it hides).
bool IsHiddenElement(xmlNode* node, const std::set<std::string>& hiddenClasses) {
  const char* name = reinterpret_cast<const char*>(node->name);
  if (NameIs(name, {"script", "style", "button", "input", "select", "textarea", "template", "head",
                    "audio", "video", "object"})) {
    return true;
  }
  if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("hidden")) != nullptr) return true;
  bool hidden = false;
  if (xmlChar* style = xmlGetProp(node, reinterpret_cast<const xmlChar*>("style"))) {
    hidden = Hides(reinterpret_cast<const char*>(style));
    xmlFree(style);
  }
  if (hidden || hiddenClasses.empty()) return hidden;
  if (xmlChar* classes = xmlGetProp(node, reinterpret_cast<const xmlChar*>("class"))) {
    const std::string_view names(reinterpret_cast<const char*>(classes));
    for (std::size_t at = 0; at < names.size() && !hidden;) {
      const std::size_t end = std::min(names.find_first_of(" \t\r\n", at), names.size());
      hidden = end > at && hiddenClasses.count(std::string(names.substr(at, end - at))) > 0;
      at = end + 1;
    }
    xmlFree(classes);
  }
  return hidden;
}

// Walks the tree in document order without recursion, so that no nesting is too deep.
void WalkNodes(xmlNode* root, SlashedText& out, DroppedMedia& dropped, const CardTextForm& form) {
  std::set<std::string> hiddenClasses;  // by the style sheets met so far
  xmlNode* node = root;
  while (node != nullptr) {
    bool descend = false;
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content != nullptr) {
        AddHtmlText(reinterpret_cast<const char*>(node->content), out, form, dropped);
      }
    } else if (node->type == XML_ELEMENT_NODE) {
      const char* name = reinterpret_cast<const char*>(node->name);
      // A style sheet, in the head the parser puts one at the start in, or in the body.
      const bool head = std::strcmp(name, "head") == 0;
      for (xmlNode* sheet = head ? node->children : node; sheet != nullptr;
           sheet = head ? sheet->next : nullptr) {
        if (sheet->type != XML_ELEMENT_NODE ||
            std::strcmp(reinterpret_cast<const char*>(sheet->name), "style") != 0) {
          continue;
        }
        for (xmlNode* text = sheet->children; text != nullptr; text = text->next) {
          if (text->content != nullptr) {
            AddHiddenClasses(reinterpret_cast<const char*>(text->content), hiddenClasses);
          }
        }
      }
      if (std::strcmp(name, "img") == 0) {
        ++dropped.Images;
      } else if (!IsHiddenElement(node, hiddenClasses)) {
        if (IsBreakElement(name)) out.Break();
        descend = node->children != nullptr;
        if (!descend && IsBreakElement(name)) out.Break();
        if (descend && IsEmphasisElement(name)) out.OpenEmphasis();
      }
    }
    if (descend) {
      node = node->children;
      continue;
    }
    // Up to the next sibling, closing each element left on the way.
    while (node != nullptr && node != root && node->next == nullptr) {
      node = node->parent;
      if (node != nullptr && node->type == XML_ELEMENT_NODE) {
        const char* name = reinterpret_cast<const char*>(node->name);
        if (IsBreakElement(name)) out.Break();
        if (IsEmphasisElement(name)) out.CloseEmphasis();
      }
    }
    node = node == nullptr || node == root ? nullptr : node->next;
  }
}

void IgnoreMessage(void*, const char*, ...) {}

}  // namespace

bool LooksLikeHtml(std::string_view field) {
  if (field.find('<') == std::string_view::npos && field.find('&') == std::string_view::npos) {
    return false;
  }
  for (std::size_t index = 0; index + 1 < field.size(); ++index) {
    const char character = field[index];
    const char next = field[index + 1];
    // The character after '<' must be able to open a tag and a '>' must follow somewhere, so "a <
    // b" stays plain text.
    if (character == '<' && (IsAsciiAlpha(next) || next == '/' || next == '!') &&
        field.find('>', index + 1) != std::string_view::npos) {
      return true;
    }
    if (character == '&') {
      std::size_t end = index + 1;
      if (next == '#') {
        ++end;
        if (end < field.size() && (field[end] == 'x' || field[end] == 'X')) ++end;
      }
      const std::size_t nameStart = end;
      // At most 32 letters or digits are scanned, then a ';' must follow at once: "&amp;" passes,
      // while "AT&T" and "&;" do not.
      while (end < field.size() && end - nameStart < 32 &&
             (IsAsciiAlpha(field[end]) || (field[end] >= '0' && field[end] <= '9'))) {
        ++end;
      }
      if (end > nameStart && end < field.size() && field[end] == ';') return true;
    }
  }
  return false;
}

std::string WithoutSounds(std::string_view field, DroppedMedia& dropped) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t start = field.find("[sound:", from);
    const std::size_t end = start == std::string_view::npos ? start : field.find(']', start);
    // Without a closing ']' the rest, "[sound:" included, is kept as text.
    if (end == std::string_view::npos) break;
    out.append(field.substr(from, start - from));
    ++dropped.Sounds;
    from = end + 1;
  }
  out.append(field.substr(from));
  return out;
}

CardTextForm CardTextFormOf(QuestionEncoding encoding) {
  if (encoding == QuestionEncoding::Utf8) return {};
  CardTextForm form;
  form.Less = form.Formulas.Less = "\xC2\xAB";
  form.Greater = form.Formulas.Greater = "\xC2\xBB";
  form.Formulas.ItalicLetters = false;
  return form;
}

std::string WithLiteralBrackets(std::string_view text, const CardTextForm& form, int& count) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '<' || c == '>') {
      out.append(c == '<' ? form.Less : form.Greater);
      ++count;
    } else {
      out += c;
    }
  }
  return out;
}

void BalanceEmphasis(std::string& text) {
  if (!HoldsEither(text, '<', '>')) return;
  std::size_t open = std::string::npos;  // the '<' open, if any
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '<') {
      if (open != std::string::npos) out.erase(open, 1);  // another '<' before its '>'
      open = out.size();
    } else if (c == '>') {
      if (open == std::string::npos) continue;  // none open
      open = std::string::npos;
    }
    out += c;
  }
  if (open != std::string::npos) out.erase(open, 1);
  // The loader makes a side's first character a capital: a '<' there would leave the first
  // letter in lower case, and an emphasis from the start tells little.
  const std::size_t first = out.find_first_not_of(" \t");
  if (first != std::string::npos && out[first] == '<') {
    out.erase(out.find('>', first), 1);
    out.erase(first, 1);
  }
  text.swap(out);
}

std::string HtmlToText(std::string_view field, DroppedMedia& dropped, const CardTextForm& form) {
  static const bool initialised = [] {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
    return true;
  }();
  (void)initialised;
  SlashedText out;
  // Parsed as the body of a document, so that text before any tag is kept as text; at any
  // depth (XML_PARSE_HUGE lifts the HTML parser's bound of 256 levels too).
  htmlDocPtr document =
      htmlReadMemory(field.data(), static_cast<int>(field.size()), nullptr, "UTF-8",
                     HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | XML_PARSE_HUGE);
  if (document != nullptr) {
    WalkNodes(xmlDocGetRootElement(document), out, dropped, form);
    xmlFreeDoc(document);
  }
  return out.Finish();
}

std::string LineEndsAsSlashes(std::string_view field) {
  if (field.find('\n') == std::string_view::npos && field.find('\r') == std::string_view::npos) {
    return std::string(field);
  }
  SlashedText out;
  for (const char character : field) {
    if (character == '\n' || character == '\r') {
      // Blanks after a line end are skipped here; those before it are removed by Character. Other
      // runs of blanks stay as they are, unlike in HTML.
      out.Break();
    } else if (IsBlank(character) && (out.BreakPending || out.Text.empty())) {
      // blanks next to a line end are part of it
    } else {
      out.Character(character);
    }
  }
  return out.Finish();
}

std::string_view AnswerSide(std::string_view field) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  std::size_t back = std::string_view::npos;
  for (std::size_t at = field.find('<'); at != std::string_view::npos;
       at = field.find('<', at + 1)) {
    if (at + 3 > field.size() || lower(field[at + 1]) != 'h' || lower(field[at + 2]) != 'r')
      continue;
    const std::size_t end = field.find('>', at);
    if (end == std::string_view::npos) break;
    std::string tag;  // its attributes without quotes, blanks and a closing slash
    for (const char c : field.substr(at + 3, end - at - 3)) {
      if (c != '"' && c != '\'' && c != ' ' && c != '/') tag += lower(c);
    }
    if (tag == "id=answer") back = end + 1;
  }
  return back == std::string_view::npos ? field : field.substr(back);
}

ClozeNote::ClozeNote(std::string_view text) {
  constexpr std::size_t None = std::string_view::npos;
  struct Opening {
    std::size_t Piece, Marker, Body, Hint;  // its piece; where its marker, body and hint start
  };
  std::vector<Opening> open;  // the deletions opened and not yet closed, innermost last
  std::size_t plain = 0;      // where the plain text not yet a piece starts
  const auto flush = [&](std::size_t end) {
    if (end > plain) pieces_.push_back({text.substr(plain, end - plain), 0, {}});
  };
  int deletions = 0;
  for (std::size_t at = 0; at < text.size();) {
    const bool inHint = !open.empty() && open.back().Hint != None;
    if (!inHint && deletions < 1000 && text.compare(at, 3, "{{c") == 0) {
      std::size_t index = at + 3;
      int number = 0;
      while (index < text.size() && text[index] >= '0' && text[index] <= '9' && number < 100000) {
        number = number * 10 + (text[index++] - '0');
      }
      if (number > 0 && text.compare(index, 2, "::") == 0) {
        flush(at);
        open.push_back({pieces_.size(), at, index + 2, None});
        pieces_.push_back({{}, number, {}});
        ++deletions;
        at = plain = index + 2;
        continue;
      }
    }
    if (!open.empty() && !inHint && text.compare(at, 2, "::") == 0) {
      flush(at);
      open.back().Hint = at = plain = at + 2;
      continue;
    }
    if (!open.empty() && text.compare(at, 2, "}}") == 0) {
      // By index: flush may grow pieces_ and move what a reference would hold.
      const Opening closed = open.back();
      if (inHint) {
        pieces_[closed.Piece].Hint = text.substr(closed.Hint, at - closed.Hint);
      } else {
        flush(at);
      }
      numbers_.push_back(pieces_[closed.Piece].Number);
      pieces_.push_back({{}, -1, {}});
      open.pop_back();
      at = plain = at + 2;
      continue;
    }
    ++at;
  }
  // What was opened and never closed is text, a hint begun with its "::".
  if (!open.empty() && open.back().Hint != None) plain = open.back().Hint - 2;
  flush(text.size());
  for (const Opening& opening : open) {
    pieces_[opening.Piece] = {text.substr(opening.Marker, opening.Body - opening.Marker), 0, {}};
  }
  std::sort(numbers_.begin(), numbers_.end());
  numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
}

void ClozeNote::Card(int index, std::string& question, std::string& answer) const {
  const int number = numbers_[static_cast<std::size_t>(index)];
  question.clear();
  answer.clear();
  int depth = 0;
  int asked = 0;  // the depth of the deletion asked for while inside it; 0 outside
  for (const Piece& piece : pieces_) {
    if (piece.Number > 0) {
      ++depth;
      if (asked == 0 && piece.Number == number) {
        asked = depth;
        question += '[';
        question.append(piece.Hint.empty() ? std::string_view("...") : piece.Hint);
        question += ']';
        if (!answer.empty()) answer += ", ";
      }
    } else if (piece.Number < 0) {
      if (depth == asked) asked = 0;
      --depth;
    } else {
      (asked > 0 ? answer : question).append(piece.Text);
    }
  }
}
