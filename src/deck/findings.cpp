#include "deck/findings.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "platform/utf8.h"

// Not owned here: whoever sets it must keep the vector alive until the pointer is changed.
std::vector<std::string>* CollectedFindings = nullptr;

struct RepeatedFindings::Kind {
  std::string File;
  Severity Level;
  std::string First;  // the first one's message
  long Count = 0;
};

namespace {

// The findings counted while a RepeatedFindings is in force, by kind, in order of first report.
RepeatedFindings* repeatsInForce = nullptr;
bool repeatsVerbose = false;
std::map<std::string, std::size_t> kindIndex;
std::vector<RepeatedFindings::Kind> kinds;
std::set<std::string> toldWhole;  // the notes about a whole file told so far

// The message's kind: its words, with what stands between quotes and every number left out.
std::string KindOf(const std::string& file, Severity severity, const std::string& message) {
  std::string kind = file;
  kind += '\0';
  kind += static_cast<char>('0' + static_cast<int>(severity));
  char quote = 0;
  for (const char c : message) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
        kind += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      kind += c;
    } else if (c < '0' || c > '9' || kind.back() != '#') {
      kind += c >= '0' && c <= '9' ? '#' : c;
    }
  }
  return kind;
}

// Whether the finding is to be written, and counted when not.
bool Shown(const std::string& file, long line, Severity severity, const std::string& message) {
  if (repeatsInForce == nullptr || severity == Severity::Error) return true;
  if (line == 0 && severity == Severity::Note && !toldWhole.insert(file + '\0' + message).second) {
    return false;
  }
  const auto [at, added] = kindIndex.emplace(KindOf(file, severity, message), kinds.size());
  if (added) kinds.push_back({file, severity, message, 0});
  return ++kinds[at->second].Count <= RepeatedFindings::RepeatsShown || repeatsVerbose;
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  // Reached only by a value outside the enumeration.
  return "error";
}

// A code point that acts on a terminal or reorders the text around it, rather than showing.
bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == 0x061C ||
         codePoint == 0x200E || codePoint == 0x200F ||
         (codePoint >= 0x2028 && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

void AppendEscape(std::string& out, const char* form, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, form, value);
  out += escape;
}

}  // namespace

std::string ShownText(std::string_view text, ControlShown shown) {
  std::string out;
  out.reserve(text.size());
  const auto broken = [&](std::size_t from, std::size_t to) {  // bytes that are not UTF-8
    for (std::size_t at = from; at < to; ++at) {
      if (shown == ControlShown::Underscore) {
        out += '_';
      } else {
        AppendEscape(out, "\\x%02x", static_cast<std::uint8_t>(text[at]));
      }
    }
  };
  Utf8Decoder decoder;
  std::size_t start = 0;  // of the sequence being decoded
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool pending = decoder.Missing > 0;
    if (!pending) start = at;
    const auto byte = static_cast<std::uint8_t>(text[at]);
    const Utf8Step step = FeedUtf8(decoder, byte);
    if (step == Utf8Step::Pending) continue;
    if (step == Utf8Step::Invalid) {
      // A byte that is no continuation ends the sequence before it and is read afresh.
      const bool again = pending && !IsUtf8Continuation(byte);
      broken(start, again ? at : at + 1);
      if (again) --at;
    } else if (!IsControl(decoder.CodePoint)) {
      out.append(text, start, at + 1 - start);
    } else if (shown == ControlShown::Underscore) {
      out += '_';
    } else {
      AppendEscape(out, decoder.CodePoint < 0x80 ? "\\x%02x" : "\\u%04x",
                   static_cast<unsigned>(decoder.CodePoint));
    }
  }
  if (decoder.Missing > 0) broken(start, text.size());  // a sequence the text ends within
  return out;
}

std::string FindingText(const std::string& file, long line, Severity severity,
                        const std::string& message) {
  std::string text = ShownText(file);
  if (line > 0) text += ':' + std::to_string(line);
  text += ": ";
  text += SeverityName(severity);
  text += ": ";
  text += ShownText(message);
  return text;
}

RepeatedFindings::RepeatedFindings(bool verbose) : verbose_(verbose), outer_(repeatsInForce) {
  repeatsInForce = this;
  repeatsVerbose = verbose;
}

RepeatedFindings::~RepeatedFindings() {
  Summarise();
  repeatsInForce = outer_;
  repeatsVerbose = outer_ ? outer_->verbose_ : false;
}

void RepeatedFindings::Summarise() {
  std::vector<Kind> told;
  told.swap(kinds);
  kindIndex.clear();
  toldWhole.clear();
  if (verbose_) return;
  RepeatedFindings* const self = std::exchange(repeatsInForce, nullptr);
  for (const Kind& kind : told) {
    if (kind.Count <= RepeatsShown) continue;
    ReportFinding(kind.File, 0, kind.Level,
                  "and " + std::to_string(kind.Count - RepeatsShown) + " more like \"" +
                      kind.First + "\" (--verbose lists them all)");
  }
  repeatsInForce = self;
}

void ReportFinding(const std::string& file, long line, Severity severity,
                   const std::string& message) {
  if (!Shown(file, line, severity, message)) return;
  std::string text = FindingText(file, line, severity, message);
  if (CollectedFindings != nullptr) {
    CollectedFindings->push_back(std::move(text));
    return;
  }
  // One write per finding, so that findings of processes sharing standard error never mix
  // within a line.
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}
