#include "deck/deck_text.h"

#include <iconv.h>
#include <locale.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/cp437.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"

namespace {

// Windows-1252's bytes 128-159 (0 where it defines none); 160-255 are Latin-1's.
constexpr std::array<char16_t, 32> WindowsHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 128
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 136
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 144
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 152
};

bool IsAsciiLetter(std::uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Bytes the loader reads as more than a character: a zero byte, a line feed, a carriage return
// and Ctrl-Z.
bool IsUnsafeByte(std::uint8_t byte) { return byte == 0 || byte == 10 || byte == 13 || byte == 26; }

// glibc's transliteration into code page 437, under the C.UTF-8 locale (its tables depend on
// the locale), cached per character. Empty when iconv cannot be opened.
class Transliterator {
 public:
  // uselocale changes the calling thread's locale alone, and the previous one is put back once the
  // converter is open. When newlocale fails, the converter is opened under whatever locale the
  // thread has.
  Transliterator() {
    locale_ = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    const locale_t saved = locale_ ? uselocale(locale_) : static_cast<locale_t>(0);
    converter_ = iconv_open("IBM437//TRANSLIT", "UTF-8");
    if (locale_) uselocale(saved);
  }
  ~Transliterator() {
    if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
    if (locale_) freelocale(locale_);
  }
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  // The reference stays good across later calls, since an unordered_map does not move its elements
  // when it grows. A '?' for a failed conversion is cached like any other answer.
  const std::string& Of(char32_t codePoint) {
    const auto found = cache_.find(codePoint);
    if (found != cache_.end()) return found->second;
    return cache_.emplace(codePoint, Convert(codePoint)).first->second;
  }

 private:
  std::string Convert(char32_t codePoint) {
    if (converter_ == reinterpret_cast<iconv_t>(-1)) return "?";
    std::string in;
    AppendUtf8(in, codePoint);
    char out[64];
    char* inBytes = in.data();
    std::size_t inLeft = in.size();
    char* outBytes = out;
    std::size_t outLeft = sizeof out;
    const locale_t saved = locale_ ? uselocale(locale_) : static_cast<locale_t>(0);
    // Puts the converter back in its initial state, so that nothing of an earlier, perhaps failed,
    // conversion reaches this one.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = iconv(converter_, &inBytes, &inLeft, &outBytes, &outLeft);
    if (result != static_cast<std::size_t>(-1)) {
      iconv(converter_, nullptr, nullptr, &outBytes, &outLeft);
    }
    if (locale_) uselocale(saved);
    std::string converted(out, static_cast<std::size_t>(outBytes - out));
    if (result == static_cast<std::size_t>(-1) || converted.empty()) return "?";
    for (char& byte : converted) {
      // glibc's IBM437 is the code page's bytes: keep only those the loader reads as text.
      const auto value = static_cast<std::uint8_t>(byte);
      // A transliteration holding a control byte would bring a line end or Ctrl-Z into the card
      // text.
      if (value < 32 || value == 127) byte = '?';
    }
    return converted;
  }

  locale_t locale_ = static_cast<locale_t>(0);
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  std::unordered_map<char32_t, std::string> cache_;
};

// Built at the first call, so a deck that needs no transliteration does not open iconv.
Transliterator& TheTransliterator() {
  static Transliterator transliterator;
  return transliterator;
}

void NoteChange(std::string& changes, std::string_view from, std::string_view to) {
  if (!changes.empty()) changes += ", ";
  changes += '\'';
  changes += from;
  changes += "' as '";
  changes += to;
  changes += '\'';
}

// The text in NFC; no value when it is not valid UTF-8 or holds a zero byte.
std::optional<std::string> Nfc(std::string_view utf8) {
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(utf8);  // utf8proc_NFC wants a string that a zero byte ends
  utf8proc_uint8_t* nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()));
  if (nfc == nullptr) return std::nullopt;
  std::string normalized(reinterpret_cast<const char*>(nfc));
  std::free(nfc);
  return normalized;
}

std::string HexByte(std::uint8_t byte) {
  return std::string("\\x") + "0123456789abcdef"[byte >> 4] + "0123456789abcdef"[byte & 15];
}

// Feed's counts of the text at the start of bytes that is valid UTF-8 of ASCII and two-byte
// characters (the text of European languages), sixteen bytes at a time: each lead a Windows-1252
// letter, each continuation a code page 437 letter up to 0xA5, or a Windows-1252 quote
// (0x91-0x94), or a byte Windows-1252 lacks, as the byte-wise counting has them. Returns the
// bytes taken; a lead whose continuation was not looked at is not taken.
std::size_t FeedTwoByteText(const char* bytes, std::size_t length, EncodingGuess& guess) {
  std::size_t at = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  // Counted in each byte's lane, at most one a block, added up before a lane could overflow.
  __m128i windows = zero, cp437 = zero, undefined = zero;
  long windowsLetters = 0, cp437Letters = 0;
  const auto addUp = [&] {
    const __m128i sums[2] = {_mm_sad_epu8(windows, zero), _mm_sad_epu8(cp437, zero)};
    windowsLetters += _mm_extract_epi16(sums[0], 0) + _mm_extract_epi16(sums[0], 4);
    cp437Letters += _mm_extract_epi16(sums[1], 0) + _mm_extract_epi16(sums[1], 4);
    windows = cp437 = zero;
  };
  unsigned carry = 0;  // 1 when the block before ended with a lead
  int blocks = 0;
  for (; at + 16 <= length; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (high == 0) {  // ASCII
      if (carry != 0) break;
      continue;
    }
    // As signed bytes: leads 0xC2-0xDF are -62 to -33, continuations 0x80-0xBF -128 to -65.
    const __m128i leadBytes = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-63)),
                                            _mm_cmplt_epi8(block, _mm_set1_epi8(-32)));
    const auto leads = static_cast<unsigned>(_mm_movemask_epi8(leadBytes));
    const auto continuations =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64))));
    if ((((leads | continuations) ^ high) | (continuations ^ (((leads << 1) | carry) & 0xFFFF))) !=
        0) {
      break;
    }
    // Below 0xC2 every byte here is a continuation: 0x91-0x94 are -111 to -108, 0x80-0xA5 up
    // to -91.
    const __m128i quotes = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-112)),
                                         _mm_cmplt_epi8(block, _mm_set1_epi8(-107)));
    const __m128i low = _mm_cmplt_epi8(block, _mm_set1_epi8(-90));
    windows = _mm_sub_epi8(_mm_sub_epi8(windows, leadBytes), quotes);
    cp437 = _mm_sub_epi8(cp437, _mm_andnot_si128(quotes, low));
    const auto is = [&](int byte) {
      return _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(byte)));
    };
    undefined = _mm_or_si128(
        undefined, _mm_or_si128(_mm_or_si128(is(0x81), is(0x8D)),
                                _mm_or_si128(_mm_or_si128(is(0x8F), is(0x90)), is(0x9D))));
    carry = leads >> 15;
    if (++blocks == 255) {
      addUp();
      blocks = 0;
    }
  }
  addUp();
  windowsLetters -= carry;  // the lead not taken
  at -= carry;
  guess.WindowsLetters += windowsLetters;
  guess.Cp437Letters += cp437Letters;
  guess.WindowsUndefined = guess.WindowsUndefined || _mm_movemask_epi8(undefined) != 0;
  if (at > 0) guess.Previous = static_cast<std::uint8_t>(bytes[at - 1]);
#else
  (void)bytes;
  (void)length;
  (void)guess;
#endif
  return at;
}

}  // namespace

void EncodingGuess::Feed(std::string_view bytes) {
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    if (ValidUtf8 && Decoder.Missing == 0) {
      index += FeedTwoByteText(bytes.data() + index, bytes.size() - index, *this);
      if (index == bytes.size()) break;
    }
    // Plain ASCII, the common case, taken eight bytes at a time, then the bytes before the next
    // byte beyond it.
    if (Decoder.Missing == 0) {
      std::size_t plain = index;
      while (plain + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + plain, sizeof word);
        if (word & 0x8080808080808080) break;
        plain += 8;
      }
      while (plain < bytes.size() && static_cast<std::uint8_t>(bytes[plain]) < 0x80) ++plain;
      if (plain > index) {
        Previous = static_cast<std::uint8_t>(bytes[plain - 1]);
        index = plain;
        if (index == bytes.size()) break;
      }
    }
    const auto byte = static_cast<std::uint8_t>(bytes[index]);
    // A whole two-byte character of valid UTF-8 text (ü, é, ñ), counted at once: its lead is a
    // Windows-1252 letter, its continuation after a byte that is no ASCII letter.
    if (ValidUtf8 && Decoder.Missing == 0 && byte >= 0xC2 && byte <= 0xDF &&
        index + 1 < bytes.size() && (static_cast<std::uint8_t>(bytes[index + 1]) & 0xC0) == 0x80) {
      const auto next = static_cast<std::uint8_t>(bytes[index + 1]);
      const bool quote = next >= 0x91 && next <= 0x94;
      WindowsLetters += 1 + (quote ? 1 : 0);
      Cp437Letters += next <= 0xA5 && !quote ? 1 : 0;
      if (next == 0x81 || next == 0x8D || next == 0x8F || next == 0x90 || next == 0x9D) {
        WindowsUndefined = true;
      }
      Previous = next;
      ++index;
      continue;
    }
    if (ValidUtf8 && (byte >= 0x80 || Decoder.Missing > 0)) {
      ValidUtf8 = FeedUtf8(Decoder, byte) != Utf8Step::Invalid;
    }
    if (byte >= 0x80) {
      if (byte >= 0x80 && byte <= 0xA5 && !(byte >= 0x91 && byte <= 0x94)) ++Cp437Letters;
      if (byte >= 0x91 && byte <= 0x94) {
        // Windows-1252's curly quotes are code page 437's æ Æ ô ö: a quote after a letter and
        // before one reads as an apostrophe, otherwise it stands at a word's edge.
        if (IsAsciiLetter(Previous) && index + 1 < bytes.size() &&
            IsAsciiLetter(static_cast<std::uint8_t>(bytes[index + 1]))) {
          ++Cp437Letters;
        } else {
          ++WindowsLetters;
        }
      }
      if (byte >= 0xC0 && byte != 0xE1) ++WindowsLetters;
      if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
        WindowsUndefined = true;
      }
    }
    Previous = byte;
  }
}

// Plain ASCII comes out as UTF-8, while an input ending inside a sequence does not. One byte
// undefined in Windows-1252 outweighs both counts, and equal counts give Windows-1252.
InputEncoding EncodingGuess::Result() const {
  if (ValidUtf8 && Decoder.Missing == 0) return InputEncoding::Utf8;
  if (WindowsUndefined || Cp437Letters > WindowsLetters) return InputEncoding::Cp437;
  return InputEncoding::Windows1252;
}

void AppendAsUtf8(std::string_view bytes, InputEncoding encoding, std::string& out) {
  if (encoding == InputEncoding::Utf8) {
    out.append(bytes);
    return;
  }
  for (const char character : bytes) {
    const auto byte = static_cast<std::uint8_t>(character);
    // A line feed or carriage return becomes a glyph here too, so line ends must be taken off
    // before code page 437 text is passed in.
    if (encoding == InputEncoding::Cp437 &&
        ((byte > 0 && byte < 32 && byte != '\t') || byte == 127)) {
      AppendUtf8(out, Cp437ToUnicode(byte));  // the glyph the PC shows for it
    } else if (byte < 0x80) {
      out += character;
    } else if (encoding == InputEncoding::Cp437) {
      AppendUtf8(out, byte == 0xFF ? 0xA0 : Cp437ToUnicode(byte));
    } else if (byte >= 0xA0) {
      AppendUtf8(out, byte);
    } else {
      // The table starts at 0x80: byte 0x93 is entry 19, the opening curly quote 0x201C.
      const char16_t codePoint = WindowsHighControls[byte - 0x80];
      AppendUtf8(out, codePoint != 0 ? codePoint : 0xFFFD);
    }
  }
}

namespace {

// ToCp437 of text already in NFC.
Cp437Text Cp437OfNfc(std::string_view utf8) {
  Cp437Text text;
  text.Bytes.reserve(utf8.size());
  Utf8Decoder decoder;
  std::size_t start = 0;  // where the character being decoded began
  for (std::size_t index = 0; index < utf8.size(); ++index) {
    const auto byte = static_cast<std::uint8_t>(utf8[index]);
    if (byte >= 32 && byte < 127 && decoder.Missing == 0) {
      text.Bytes += static_cast<char>(byte);
      continue;
    }
    if (decoder.Missing == 0) start = index;
    const Utf8Step step = FeedUtf8(decoder, byte);
    if (step == Utf8Step::Pending) continue;
    const std::string_view original = utf8.substr(start, index + 1 - start);
    if (step == Utf8Step::Invalid) {
      text.Bytes += '?';
      NoteChange(text.Changes, HexByte(byte), "?");
      continue;
    }
    const char32_t codePoint = decoder.CodePoint;
    if (codePoint < 32 || codePoint == 127) {
      text.Bytes += ' ';
      if (codePoint != '\t' && codePoint != '\n' && codePoint != '\r') {
        NoteChange(text.Changes, "control character", " ");
      }
      continue;
    }
    const auto own = UnicodeToCp437(codePoint);
    if (own && !IsUnsafeByte(*own)) {
      text.Bytes += static_cast<char>(*own);
      continue;
    }
    const std::string& stand = TheTransliterator().Of(codePoint);
    text.Bytes += stand;
    NoteChange(text.Changes, original, Utf8Text(stand));  // in UTF-8, for the finding
  }
  if (decoder.Missing > 0) {
    text.Bytes += '?';
    NoteChange(text.Changes, "incomplete UTF-8 sequence", "?");
  }
  return text;
}

}  // namespace

Cp437Text ToCp437(std::string_view utf8) {
  // In NFC first, as the loader reads UTF-8: 'e' and a combining acute are code page 437's 'é'.
  // Only a lead byte of U+0300 and up may begin a character NFC changes.
  if (std::any_of(utf8.begin(), utf8.end(),
                  [](char byte) { return static_cast<std::uint8_t>(byte) >= 0xCC; })) {
    if (const auto normalized = Nfc(utf8)) return Cp437OfNfc(*normalized);
  }
  return Cp437OfNfc(utf8);
}

Cp437Text ToCarried(std::string_view utf8) {
  Cp437Text text;
  text.Bytes.reserve(utf8.size() + 8);
  // A card's text is short: padded with zero bytes (controls, which end the quick way) so
  // that the quick way reads it in blocks to its end.
  constexpr std::size_t Padding = 32;
  char padded[512];
  const bool brief = utf8.size() + Padding <= sizeof padded;
  if (brief) {
    std::memcpy(padded, utf8.data(), utf8.size());
    std::memset(padded + utf8.size(), 0, Padding);
  }
  const std::string_view quick = brief ? std::string_view(padded, utf8.size() + Padding) : utf8;
  Utf8Decoder decoder;
  bool normalize = false;  // a character NFC may change
  for (std::size_t index = 0; index < utf8.size();) {
    if (decoder.Missing == 0) {
      std::size_t lineFeeds = 0;  // none: a line feed is a control here
      if (const std::size_t taken = TakeLatinUtf8(quick.substr(index), SIZE_MAX,
                                                  LatinStops::Controls, text.Bytes, lineFeeds)) {
        index += taken;
        continue;
      }
    }
    const auto byte = static_cast<std::uint8_t>(utf8[index++]);
    const Utf8Step step = FeedUtf8(decoder, byte);
    if (step == Utf8Step::Pending) continue;
    if (step == Utf8Step::Invalid) {
      text.Bytes += '?';
      NoteChange(text.Changes, HexByte(byte), "?");
      continue;
    }
    const char32_t codePoint = decoder.CodePoint;
    if (codePoint == '\t' || codePoint == '\n' || codePoint == '\r') {
      text.Bytes += ' ';
      continue;
    }
    const std::size_t before = text.Bytes.size();
    if (codePoint < 32 || codePoint == 127) {
      text.Bytes += '?';  // carried as itself otherwise
    } else {
      AppendCharacter(text.Bytes, codePoint);
    }
    if (text.Bytes[before] == '?' && codePoint != '?') {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
      const bool control = codePoint < 32 || (codePoint >= 127 && codePoint < 160);
      NoteChange(text.Changes, control ? std::string("control character ") + name : name, "?");
    }
    normalize = normalize || NeedsNormalizing(codePoint);
  }
  if (decoder.Missing > 0) {
    text.Bytes += '?';
    NoteChange(text.Changes, "incomplete UTF-8 sequence", "?");
  }
  if (normalize) NormalizeText(text.Bytes);
  return text;
}

Cp437Text ToCardText(std::string_view utf8, QuestionEncoding encoding) {
  return encoding == QuestionEncoding::Utf8 ? ToCarried(utf8) : ToCp437(utf8);
}

std::size_t CharactersEnd(std::string_view text, std::size_t count) {
  if (!HasMarkedCharacters(text)) return std::min(text.size(), count);
  std::size_t at = 0;
  for (; at < text.size() && count > 0; --count) at = TextCharacterAt(text, at).End;
  return at;
}

WideEncoding WideEncodingOf(std::string_view start, std::size_t& byteOrderMark) {
  byteOrderMark = 0;
  const auto begins = [start](std::string_view mark) {
    return start.substr(0, mark.size()) == mark;
  };
  using namespace std::string_view_literals;
  if (begins("\xFF\xFE\0\0"sv)) return byteOrderMark = 4, WideEncoding::Utf32Le;
  if (begins("\0\0\xFE\xFF"sv)) return byteOrderMark = 4, WideEncoding::Utf32Be;
  if (begins("\xFF\xFE"sv)) return byteOrderMark = 2, WideEncoding::Utf16Le;
  if (begins("\xFE\xFF"sv)) return byteOrderMark = 2, WideEncoding::Utf16Be;
  // Without a mark: zero bytes in the same places of (nearly) every unit, and (nearly) none
  // in the others. Text in a single-byte encoding holds no zero byte at all.
  const auto zerosAt = [start](std::size_t unit, std::size_t place) {
    std::size_t zeros = 0, units = 0;
    for (std::size_t at = place; at < start.size(); at += unit, ++units) zeros += start[at] == 0;
    return units == 0 ? 0.0 : static_cast<double>(zeros) / static_cast<double>(units);
  };
  if (start.size() < 8) return WideEncoding::None;
  const double z0 = zerosAt(4, 0), z1 = zerosAt(4, 1), z2 = zerosAt(4, 2), z3 = zerosAt(4, 3);
  if (z0 < 0.1 && z2 > 0.9 && z3 > 0.9) return WideEncoding::Utf32Le;
  if (z3 < 0.1 && z0 > 0.9 && z1 > 0.9) return WideEncoding::Utf32Be;
  const double even = zerosAt(2, 0), odd = zerosAt(2, 1);
  if (even < 0.1 && odd > 0.5) return WideEncoding::Utf16Le;
  if (odd < 0.1 && even > 0.5) return WideEncoding::Utf16Be;
  return WideEncoding::None;
}

std::size_t AppendWideAsUtf8(std::string_view bytes, WideEncoding encoding, bool last,
                             std::string& out) {
  const bool wide32 = encoding == WideEncoding::Utf32Le || encoding == WideEncoding::Utf32Be;
  const bool big = encoding == WideEncoding::Utf16Be || encoding == WideEncoding::Utf32Be;
  const std::size_t unit = wide32 ? 4 : 2;
  const auto unitAt = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < unit; ++index) {
      const auto byte = static_cast<std::uint8_t>(bytes[at + (big ? index : unit - 1 - index)]);
      value = (value << 8) | byte;
    }
    return value;
  };
  constexpr char32_t Replacement = 0xFFFD;
  std::size_t at = 0;
  for (; at + unit <= bytes.size(); at += unit) {
    std::uint32_t value = unitAt(at);
    if (!wide32 && value >= 0xD800 && value < 0xDC00) {
      if (at + 2 * unit > bytes.size()) {
        if (!last) return at;  // the pair's second half comes with the next bytes
        AppendUtf8(out, Replacement);
        continue;
      }
      const std::uint32_t low = unitAt(at + unit);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00));
        at += unit;
        continue;
      }
      value = Replacement;
    }
    const bool character = value < 0x110000 && (value < 0xD800 || value >= 0xE000);
    AppendUtf8(out, character ? static_cast<char32_t>(value) : Replacement);
  }
  if (last && at < bytes.size()) {
    AppendUtf8(out, Replacement);
    at = bytes.size();
  }
  return at;
}

std::string_view TrimmedView(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& byte : lower) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return lower;
}

std::size_t PrintableAsciiRun(std::string_view text) {
  // Eight bytes at a time while none can be other: a byte of 128 and up, one below 32 (its
  // subtraction borrows) or 127 (its addition carries) sets a top bit. Then byte by byte.
  constexpr std::uint64_t Ones = 0x0101010101010101, TopBits = 0x8080808080808080;
  std::size_t index = 0;
  for (; index + 8 <= text.size(); index += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + index, sizeof word);
    if (((word | (word - 32 * Ones) | (word + Ones)) & TopBits) != 0) break;
  }
  while (index < text.size() && static_cast<unsigned char>(text[index] - 32) < 95) ++index;
  return index;
}
