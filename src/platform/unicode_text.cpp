#include "platform/unicode_text.h"

#include <langinfo.h>
#include <locale.h>
#include <utf8proc.h>
#include <wchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/cp437.h"
#include "platform/shared_library.h"
#include "platform/utf8.h"

namespace {

// The utf8proc functions used.
// clang-format off
#define XEL_UTF8PROC_FUNCTIONS(X)                                                             \
  X(utf8proc_charwidth) X(utf8proc_category) X(utf8proc_get_property)                         \
  X(utf8proc_decompose_char) X(utf8proc_normalize_utf32) X(utf8proc_map) X(utf8proc_tolower)  \
  X(utf8proc_totitle)
// clang-format on

struct Utf8procFunctions {
#define XEL_UTF8PROC_POINTER(name) decltype(&::name) name = nullptr;
  XEL_UTF8PROC_FUNCTIONS(XEL_UTF8PROC_POINTER)
#undef XEL_UTF8PROC_POINTER
};

// utf8proc, loaded with the first character that needs its tables: most text never does, and
// a program that starts without it starts sooner.
struct Utf8procLibrary {
  Utf8procLibrary() {
    std::string error;
    bool found = Library.Open(XEL_UTF8PROC_SONAME, error);
#define XEL_UTF8PROC_FIND(name) found = found && Library.Find(#name, Functions.name, error);
    XEL_UTF8PROC_FUNCTIONS(XEL_UTF8PROC_FIND)
#undef XEL_UTF8PROC_FIND
    Loaded = found;
  }
  SharedLibrary Library;
  Utf8procFunctions Functions;
  bool Loaded = false;
};

// Null when utf8proc cannot be loaded: every such character is then taken as one cell,
// showable, the same in NFC and without case.
const Utf8procFunctions* Utf8proc() {
  static const Utf8procLibrary library;
  return library.Loaded ? &library.Functions : nullptr;
}

utf8proc_int32_t LowerCase(utf8proc_int32_t codePoint) {
  const Utf8procFunctions* const utf8proc = Utf8proc();
  return utf8proc ? utf8proc->utf8proc_tolower(codePoint) : codePoint;
}

utf8proc_int32_t TitleCase(utf8proc_int32_t codePoint) {
  const Utf8procFunctions* const utf8proc = Utf8proc();
  return utf8proc ? utf8proc->utf8proc_totitle(codePoint) : codePoint;
}

// Kana and the CJK ideographs of Unicode 8, the bulk of Japanese and Chinese text: assigned,
// double-width, without case, the same in NFC, as utf8proc has them: decided without a look at
// its tables, which a Japanese deck then never touches.
bool CommonLetter(char32_t codePoint) {
  return (codePoint >= 0x3041 && codePoint <= 0x3096) ||
         (codePoint >= 0x30A1 && codePoint <= 0x30FF) ||
         (codePoint >= 0x4E00 && codePoint <= 0x9FD5);
}

// The locale whose wcwidth measures every text: C.UTF-8 whatever locale Xel runs in, since
// tmux, dialog(1) and xterm count cells by the C library's table of a UTF-8 locale; on a
// machine without it, the user's own locale where that is UTF-8; else none. Made with the first
// character that needs it.
locale_t WidthLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (made != locale_t{}) return made;
    made = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (made != locale_t{} && std::strcmp(nl_langinfo_l(CODESET, made), "UTF-8") != 0) {
      freelocale(made);
      made = locale_t{};
    }
    return made;
  }();
  return locale;
}

// A marked character's cells, as the terminal counts them: 0 for one that joins the cell
// before it. One the C library's table does not know (newer than its Unicode) takes utf8proc's
// width, at least one cell: its cells are cleared before it is written, so a terminal that
// draws it narrower or not at all leaves blanks. Without a UTF-8 locale, utf8proc's widths.
int CodePointCells(char32_t codePoint) {
  if (CommonLetter(codePoint)) return 2;
  const locale_t locale = WidthLocale();
  if (locale != locale_t{}) {
    const locale_t previous = uselocale(locale);
    const int cells = wcwidth(static_cast<wchar_t>(codePoint));
    uselocale(previous);
    if (cells >= 0) return cells;
  }
  const Utf8procFunctions* const utf8proc = Utf8proc();
  const int known =
      utf8proc ? utf8proc->utf8proc_charwidth(static_cast<utf8proc_int32_t>(codePoint)) : 1;
  return locale != locale_t{} ? std::max(known, 1) : known;
}

// The glyph of the byte 26, which in carried text follows a mark.
constexpr char32_t MarkedGlyph = 0x2192;

// The controls that change the direction or the order of the text around them.
bool BidiControl(char32_t codePoint) {
  return (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0x200E ||
         codePoint == 0x200F || codePoint == 0x061C;
}

// True for what no terminal should be sent as text: controls, bidi controls, surrogates,
// unassigned code points, and the line and paragraph separators.
bool Unshowable(char32_t codePoint) {
  if (codePoint < 0xA0 || BidiControl(codePoint)) return true;
  const Utf8procFunctions* const utf8proc = Utf8proc();
  if (CommonLetter(codePoint) || utf8proc == nullptr) return false;
  switch (utf8proc->utf8proc_category(static_cast<utf8proc_int32_t>(codePoint))) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

// True when the character is the same in NFC whatever stands around it: neither a combining
// character, nor one that composes with the one before it, nor one NFC replaces. Most text
// passes this test, so that only a line with such a character is normalized.
bool StableUnderNfc(char32_t codePoint) {
  // Kana, ideographs, the letters of Cyrillic and the Hangul syllables at once.
  if (CommonLetter(codePoint) || (codePoint >= 0x400 && codePoint <= 0x482) ||
      (codePoint >= 0xAC00 && codePoint <= 0xD7A3)) {
    return true;
  }
  const Utf8procFunctions* const utf8proc = Utf8proc();
  if (utf8proc == nullptr) return true;
  const auto character = static_cast<utf8proc_int32_t>(codePoint);
  const utf8proc_property_t* property = utf8proc->utf8proc_get_property(character);
  if (property->combining_class != 0) return false;
  // utf8proc sets the top bit of comb_index for a character that can be a composition's second.
  if (property->comb_index != UINT16_MAX && (property->comb_index & 0x8000) != 0) return false;
  // Hangul vowels and trailing consonants compose algorithmically, without the table.
  if ((codePoint >= 0x1161 && codePoint <= 0x1175) || (codePoint >= 0x11A8 && codePoint <= 0x11C2))
    return false;
  if (property->decomp_seqindex == UINT16_MAX || property->decomp_type != 0) return true;
  if (property->comp_exclusion) return false;
  // A canonical decomposition that composes back to the character (é, й, が) is stable; a
  // singleton (the ohm sign) or one that composes to another character is not.
  utf8proc_int32_t buffer[8];
  int boundary = 0;
  utf8proc_ssize_t length =
      utf8proc->utf8proc_decompose_char(character, buffer, 8, UTF8PROC_DECOMPOSE, &boundary);
  if (length <= 0 || length > 8) return false;
  length = utf8proc->utf8proc_normalize_utf32(buffer, length, UTF8PROC_COMPOSE);
  return length == 1 && buffer[0] == character;
}

// The character a code page 437 byte is in UTF-8: printable ASCII as itself, 255 as the
// no-break space it stands for, every other byte as its glyph.
char32_t Utf8CodePoint(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return byte;
  if (byte == 255) return 0xA0;
  return Cp437ToUnicode(byte);
}

// Appends the carried text of valid UTF-8 without normalizing it; false when a code point
// is not NFC-stable.
bool AppendDecoded(std::string& out, std::string_view utf8) {
  Utf8Decoder decoder;
  bool stable = true;
  for (const char byte : utf8) {
    if (FeedUtf8(decoder, static_cast<std::uint8_t>(byte)) != Utf8Step::Character) continue;
    stable = stable && !NeedsNormalizing(decoder.CodePoint);
    AppendCharacter(out, decoder.CodePoint);
  }
  return stable;
}

bool ValidUtf8(std::string_view text) {
  Utf8Decoder decoder;
  for (const char byte : text) {
    if (FeedUtf8(decoder, static_cast<std::uint8_t>(byte)) == Utf8Step::Invalid) return false;
  }
  return decoder.Missing == 0;
}

// NFC of valid UTF-8.
std::string Normalized(std::string_view utf8) {
  const Utf8procFunctions* const utf8proc = Utf8proc();
  if (utf8proc == nullptr) return std::string(utf8);
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t length =
      utf8proc->utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                             static_cast<utf8proc_ssize_t>(utf8.size()), &result,
                             static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  std::string normalized =
      length >= 0 ? std::string(reinterpret_cast<char*>(result), static_cast<std::size_t>(length))
                  : std::string(utf8);
  std::free(result);
  return normalized;
}

// The index of the first byte at which the two differ, or count: eight bytes at a time, as
// questions often begin alike.
std::size_t FirstDifference(const char* a, const char* b, std::size_t count) {
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    std::uint64_t wordA, wordB;
    std::memcpy(&wordA, a + at, 8);
    std::memcpy(&wordB, b + at, 8);
    if (wordA != wordB) {
      const std::uint64_t differing = wordA ^ wordB;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differing)
                                                                 : std::countl_zero(differing);
      return at + static_cast<std::size_t>(bit / 8);
    }
  }
  while (at < count && a[at] == b[at]) ++at;
  return at;
}

// A character's place in the order of questions.
std::uint32_t SortKey(const TextCharacter& character) {
  return character.Byte >= 0 ? static_cast<std::uint32_t>(character.Byte)
                             : 256 + static_cast<std::uint32_t>(character.CodePoint);
}

// The character with a case mapping applied, carried again.
template <typename Mapping>
void AppendMapped(std::string& out, const TextCharacter& character,
                  std::uint8_t (*byteCase)(std::uint8_t), Mapping mapping) {
  if (character.Byte >= 0) {
    AppendCodePageByte(out, byteCase(static_cast<std::uint8_t>(character.Byte)));
  } else {
    AppendCharacter(
        out, static_cast<char32_t>(mapping(static_cast<utf8proc_int32_t>(character.CodePoint))));
  }
}

// The zero-width joiner, which joins the characters on either side into one glyph (an emoji
// ZWJ sequence); tmux draws the character after one in the cell before it.
constexpr char32_t ZeroWidthJoiner = 0x200D;

// One glyph: a character and the zero-width ones after it, up to and with a joiner.
struct JoinedGlyph {
  CellCharacter Glyph;
  bool EndsInJoiner = false;
};
JoinedGlyph JoinedGlyphAt(std::string_view text, std::size_t start) {
  const TextCharacter first = TextCharacterAt(text, start);
  JoinedGlyph part{{start, first.End, 1}};
  if (first.Byte < 0 && CodePointCells(first.CodePoint) == 2) part.Glyph.Cells = 2;
  while (!part.EndsInJoiner && part.Glyph.End < text.size() &&
         text[part.Glyph.End] == CharacterMark) {
    const TextCharacter next = TextCharacterAt(text, part.Glyph.End);
    if (next.Byte >= 0 || CodePointCells(next.CodePoint) != 0) break;
    part.Glyph.End = next.End;
    part.EndsInJoiner = next.CodePoint == ZeroWidthJoiner;
  }
  return part;
}

}  // namespace

TextCharacter TextCharacterAt(std::string_view text, std::size_t start) {
  const auto byte = static_cast<std::uint8_t>(text[start]);
  if (byte != static_cast<std::uint8_t>(CharacterMark)) {
    return {start, start + 1, Cp437ToUnicode(byte), byte};
  }
  Utf8Decoder decoder;
  for (std::size_t index = start + 1; index < text.size(); ++index) {
    const Utf8Step step = FeedUtf8(decoder, static_cast<std::uint8_t>(text[index]));
    if (step == Utf8Step::Character && decoder.CodePoint >= 0x80) {
      return {start, index + 1, decoder.CodePoint, decoder.CodePoint == MarkedGlyph ? byte : -1};
    }
    if (step != Utf8Step::Pending) break;
  }
  return {start, start + 1, Cp437ToUnicode(byte), byte};
}

CellCharacter GlyphAt(std::string_view text, std::size_t start) {
  return JoinedGlyphAt(text, start).Glyph;
}

CellCharacter CellCharacterAt(std::string_view text, std::size_t start) {
  JoinedGlyph part = JoinedGlyphAt(text, start);
  CellCharacter cell = part.Glyph;
  // A glyph that ends in a joiner is joined by the character after it, one beyond ASCII.
  while (part.EndsInJoiner && cell.End < text.size() &&
         TextCharacterAt(text, cell.End).CodePoint >= 0x80) {
    part = JoinedGlyphAt(text, cell.End);
    cell.End = part.Glyph.End;
    cell.Cells += part.Glyph.Cells;
  }
  return cell;
}

std::size_t PreviousCellCharacter(std::string_view text, std::size_t position) {
  if (!HasMarkedCharacters(text)) return position - 1;
  std::size_t start = 0;
  for (std::size_t at = 0; at < position;) {
    start = at;
    at = CellCharacterAt(text, at).End;
  }
  return start;
}

int TextWidth(std::string_view text) {
  if (!HasMarkedCharacters(text)) return static_cast<int>(text.size());
  int cells = 0;
  for (std::size_t at = 0; at < text.size();) {
    const CellCharacter character = CellCharacterAt(text, at);
    cells += character.Cells;
    at = character.End;
  }
  return cells;
}

std::string CellSpan(std::string_view text, int firstCell, int cells) {
  firstCell = std::max(firstCell, 0);
  cells = std::max(cells, 0);
  if (!HasMarkedCharacters(text)) {
    if (static_cast<std::size_t>(firstCell) >= text.size()) return {};
    return std::string(
        text.substr(static_cast<std::size_t>(firstCell), static_cast<std::size_t>(cells)));
  }
  const int lastCell = firstCell + cells;  // one past the last cell shown
  std::string span;
  int cell = 0;
  for (std::size_t at = 0; at < text.size() && cell < lastCell;) {
    const CellCharacter character = CellCharacterAt(text, at);
    const int end = cell + character.Cells;
    if (end > firstCell) {
      if (cell < firstCell || end > lastCell) {
        span.append(static_cast<std::size_t>(std::min(end, lastCell) - std::max(cell, firstCell)),
                    ' ');
      } else {
        span.append(text.substr(character.Start, character.End - character.Start));
      }
    }
    cell = end;
    at = character.End;
  }
  return span;
}

std::string LeftCells(std::string_view text, int cells) { return CellSpan(text, 0, cells); }

std::string RightCells(std::string_view text, int cells) {
  const int width = TextWidth(text);
  if (width <= cells) return std::string(text);
  return CellSpan(text, width - cells, cells);
}

int CellsBefore(std::string_view text, std::size_t position) {
  return TextWidth(text.substr(0, std::min(position, text.size())));
}

std::size_t PositionOfCell(std::string_view text, int cell) {
  if (!HasMarkedCharacters(text))
    return std::min(static_cast<std::size_t>(std::max(cell, 0)), text.size());
  int first = 0;
  for (std::size_t at = 0; at < text.size();) {
    const CellCharacter character = CellCharacterAt(text, at);
    if (cell < first + character.Cells) return at;
    first += character.Cells;
    at = character.End;
  }
  return text.size();
}

void AppendCodePageByte(std::string& text, std::uint8_t byte) {
  if (byte == static_cast<std::uint8_t>(CharacterMark)) {
    text += "\x1A\xE2\x86\x92";  // the mark, then U+2192
  } else {
    text += static_cast<char>(byte);
  }
}

void AppendCharacter(std::string& text, char32_t codePoint) {
  if (codePoint < 0x80) {
    AppendCodePageByte(text, static_cast<std::uint8_t>(codePoint));
  } else if (const auto byte = UnicodeToCp437(codePoint)) {
    AppendCodePageByte(text, *byte);
  } else if (Unshowable(codePoint)) {
    text += '?';
  } else {
    char bytes[5] = {CharacterMark};
    text.append(bytes, 1 + EncodeUtf8(codePoint, bytes + 1));
  }
}

namespace {

// One block of TakeLatinUtf8: the sixteen bytes at block (and the sixteen after them readable:
// whole blocks are copied), the first skip of them (0 or 1) the continuation of a letter the block
// before took. Writes their characters at out, each letter (two-byte UTF-8 of U+0080-U+00FF) as its
// code page byte from the table (at most 32 bytes written; those past the text are written over or
// never appended) and returns where the text written ends. taken gets the bytes of the block read:
// 16, or fewer at a stop; a letter that ends the block takes the byte after
// it too, and skip is then 1 for the next block. Line feeds are counted in lineFeeds. Null,
// and nothing counted, when a byte before the stop is another kind, or a letter the code page
// lacks: the block is left to the byte-wise reading.
char* LatinBlock(const char* block, LatinStops stopAt, unsigned& skip, char* out,
                 std::size_t& lineFeeds, std::size_t& taken) {
#ifdef __SSE2__
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  // As signed bytes, the controls are 0 to 31 and 127; bytes of 128 and up are negative.
  const __m128i stopBytes =
      stopAt == LatinStops::LineEnds
          ? _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(CharacterMark)),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))
          : _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1)),
                                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(' '))),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8(127)));
  const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stopBytes));
  const unsigned size = stops != 0 ? static_cast<unsigned>(std::countr_zero(stops)) : 16;
  const unsigned within = (1u << size) - 1;  // the bytes before the stop
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & within;
  // As signed bytes: leads 0xC2 and 0xC3 are -62 and -61, continuations -128 to -65.
  const unsigned leads =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
          _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(-60))))) &
      within;
  const unsigned continuations =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64)))) & within;
  // A lead before the stop has no continuation; one at the block's end has it after the block.
  const unsigned last = 1u << 15;
  if ((leads | continuations) != high || continuations != (((leads << 1) | skip) & within) ||
      (size < 16 && size > 0 && ((leads >> (size - 1)) & 1) != 0) ||
      ((leads & last) != 0 && !IsUtf8Continuation(static_cast<std::uint8_t>(block[16])))) {
    return nullptr;
  }
  char* put = out;
  unsigned from = skip;
  bool missing = false;
  for (unsigned rest = leads; rest != 0; rest &= rest - 1) {
    const auto lead = static_cast<unsigned>(std::countr_zero(rest));
    std::memcpy(put, block + from, 16);
    put += lead - from;
    const std::uint8_t letter =
        Latin1Cp437Bytes[((block[lead] & 1) << 6) | (block[lead + 1] & 0x3F)];
    missing = missing || letter == 0;
    *put++ = static_cast<char>(letter);
    from = lead + 2;
  }
  if (missing) return nullptr;
  if (from < size) {
    std::memcpy(put, block + from, 16);
    put += size - from;
  }
  const unsigned feeds =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))) & within;
  // Line feeds inside a line are rare: counted only when there are some (popcount is a call
  // on a processor without its instruction).
  if (feeds != 0) lineFeeds += static_cast<std::size_t>(std::popcount(feeds));
  skip = from > 16 ? 1 : 0;
  taken = size;
  return put;
#else
  (void)block;
  (void)stopAt;
  (void)skip;
  (void)out;
  (void)lineFeeds;
  (void)taken;
  return nullptr;
#endif
}

}  // namespace

std::size_t TakeLatinUtf8(std::string_view utf8, std::size_t room, LatinStops stopAt,
                          std::string& out, std::size_t& lineFeeds) {
  const char* const bytes = utf8.data();
  const std::size_t length = utf8.size();
  // Written a piece at a time into a buffer of the stack (a character is never more than a
  // byte of the text), then appended: the text is not filled ahead of the characters.
  char piece[256];
  char* const first = piece;
  char* const last = piece + std::min({length, room, sizeof piece});
  char* put = first;
  std::size_t at = 0;
  for (;;) {
    // Blocks of ASCII and letters below U+0100, sixteen bytes each: where the next block is
    // read never waits for this one's letters.
    unsigned skip = 0;
    while (put + 32 <= last && at + 32 <= length) {
      std::size_t taken = 0;
      unsigned nextSkip = skip;
      char* const end = LatinBlock(bytes + at, stopAt, nextSkip, put, lineFeeds, taken);
      if (end == nullptr) break;
      put = end;
      skip = nextSkip;
      at += taken;
      if (taken < 16) break;  // at a stop
    }
    at += skip;  // the continuation of the block's last letter
    if (put >= last || at >= length) break;
    // One character byte by byte.
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80) {
      if (stopAt == LatinStops::LineEnds ? lead == '\r' || lead == CharacterMark
                                         : lead < ' ' || lead == 127) {
        break;
      }
      lineFeeds += lead == '\n';
      *put++ = static_cast<char>(lead);
      ++at;
      continue;
    }
    if (lead < 0xC2 || lead > 0xCB || at + 1 >= length) break;
    const auto next = static_cast<std::uint8_t>(bytes[at + 1]);
    if (!IsUtf8Continuation(next)) break;
    const auto codePoint = static_cast<char32_t>(((lead & 0x1F) << 6) | (next & 0x3F));
    const auto byte = UnicodeToCp437(codePoint);
    if (!byte || *byte == static_cast<std::uint8_t>(CharacterMark)) break;
    *put++ = static_cast<char>(*byte);
    at += 2;
  }
  out.append(first, static_cast<std::size_t>(put - first));
  return at;
}

std::optional<std::string> CarriedText(std::string_view utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char byte) {
    return byte != CharacterMark && static_cast<std::uint8_t>(byte) < 0x80;
  });
  if (ascii) return std::string(utf8);
  if (!ValidUtf8(utf8)) return std::nullopt;
  std::string text;
  text.reserve(utf8.size() + 8);
  if (!AppendDecoded(text, utf8)) {
    text.clear();
    AppendDecoded(text, Normalized(utf8));
  }
  return text;
}

bool NeedsNormalizing(char32_t codePoint) {
  return codePoint >= 0x300 && !StableUnderNfc(codePoint);
}

void NormalizeText(std::string& text) {
  // Piece by piece between zero bytes, which stay as they are: the UTF-8 form shows a zero
  // byte as a blank, and nothing composes with a zero byte.
  std::string normalized;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    AppendDecoded(normalized,
                  Normalized(Utf8Text(std::string_view(text).substr(start, end - start))));
    if (end < text.size()) normalized += '\0';
    start = end + 1;
  }
  text.swap(normalized);
}

char32_t ShownCodePoint(char32_t codePoint) {
  return (codePoint >= 0x80 && codePoint < 0xA0) || BidiControl(codePoint) ? '?' : codePoint;
}

void AppendUtf8Text(std::string& utf8, std::string_view text) {
  // The UTF-8 of each byte but the mark, made once: code page letters (ü, é) at a look-up.
  struct ByteUtf8 {
    char Bytes[4];
    std::size_t Size;
  };
  static const std::array<ByteUtf8, 256> byteUtf8 = [] {
    std::array<ByteUtf8, 256> table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
      std::string bytes;
      AppendUtf8(bytes, Utf8CodePoint(static_cast<std::uint8_t>(byte)));
      bytes.copy(table[byte].Bytes, sizeof table[byte].Bytes);
      table[byte].Size = bytes.size();
    }
    return table;
  }();
  for (std::size_t at = 0; at < text.size();) {
#ifdef __SSE2__
    // Sixteen bytes at a time while a block holds no control and no mark: its printable ASCII
    // copied whole between the bytes of 128 and up, each of those from the table. Written into a
    // buffer of the stack (a block's whole copies may write past its text), appended when full.
    char piece[512];
    char* put = piece;
    for (; at + 16 <= text.size(); at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      // As signed bytes, the controls (the mark among them) are 0 to 31 and 127.
      const __m128i controls =
          _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-1)),
                                     _mm_cmplt_epi8(block, _mm_set1_epi8(' '))),
                       _mm_cmpeq_epi8(block, _mm_set1_epi8(127)));
      if (_mm_movemask_epi8(controls) != 0) break;
      if (put + 64 > piece + sizeof piece) {  // a block writes at most 48 bytes and 16 past them
        utf8.append(piece, static_cast<std::size_t>(put - piece));
        put = piece;
      }
      alignas(16) char bytes[32];  // the block, and room for a whole copy from any place in it
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), block);
      unsigned from = 0;
      for (auto high = static_cast<unsigned>(_mm_movemask_epi8(block)); high != 0;
           high &= high - 1) {
        const auto place = static_cast<unsigned>(std::countr_zero(high));
        std::memcpy(put, bytes + from, 16);
        put += place - from;
        const ByteUtf8& glyph = byteUtf8[static_cast<std::uint8_t>(bytes[place])];
        std::memcpy(put, glyph.Bytes, sizeof glyph.Bytes);
        put += glyph.Size;
        from = place + 1;
      }
      std::memcpy(put, bytes + from, 16);
      put += 16 - from;
    }
    utf8.append(piece, static_cast<std::size_t>(put - piece));
#endif
    // Byte by byte up to the end of the block that holds a control or the mark, or of the text.
    for (const std::size_t stop = std::min(at + 16, text.size()); at < stop;) {
      const auto byte = static_cast<std::uint8_t>(text[at]);
      if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII: the bulk of most text, in runs
        std::size_t end = at + 1;
        // Eight at a time while none is other: a byte of 128 and up, one below 32 (its
        // subtraction borrows) or 127 (its addition carries) sets a top bit.
        constexpr std::uint64_t Ones = 0x0101010101010101, TopBits = 0x8080808080808080;
        for (std::uint64_t word; end + 8 <= text.size(); end += 8) {
          std::memcpy(&word, text.data() + end, sizeof word);
          if (((word | (word - 32 * Ones) | (word + Ones)) & TopBits) != 0) break;
        }
        while (end < text.size() && static_cast<std::uint8_t>(text[end] - 0x20) < 0x5F) ++end;
        utf8.append(text.data() + at, end - at);
        at = end;
        continue;
      }
      if (byte != static_cast<std::uint8_t>(CharacterMark)) {
        utf8.append(byteUtf8[byte].Bytes, byteUtf8[byte].Size);
        ++at;
        continue;
      }
      const TextCharacter character = TextCharacterAt(text, at);
      AppendUtf8(utf8, character.Byte >= 0
                           ? Utf8CodePoint(static_cast<std::uint8_t>(character.Byte))
                           : ShownCodePoint(character.CodePoint));
      at = character.End;
    }
  }
}

std::string Utf8Text(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  AppendUtf8Text(utf8, text);
  return utf8;
}

std::string CellUtf8(std::string_view text, const CellCharacter& cell, std::size_t capacity) {
  std::string utf8;
  const TextCharacter first = TextCharacterAt(text, cell.Start);
  if (first.Byte < 0 && CodePointCells(first.CodePoint) == 0) utf8 += ' ';
  bool joined = first.Byte < 0;  // something beyond the page byte's character
  for (std::size_t at = cell.Start; at < cell.End;) {
    const TextCharacter character = TextCharacterAt(text, at);
    at = character.End;
    if (character.CodePoint == ZeroWidthJoiner) continue;
    std::string bytes;
    AppendUtf8(bytes, ShownCodePoint(character.CodePoint));
    if (utf8.size() + bytes.size() > capacity) break;
    utf8 += bytes;
    joined = joined || character.Start != cell.Start;
  }
  if (!joined) utf8.clear();
  return utf8;
}

void LowerCaseText(std::string& text) {
  if (!ConvertToLowerCase(text)) return;  // the code page 437 bytes
  // The marked characters: in place while each lower case takes as many bytes as its capital
  // (Cyrillic, Greek, CJK without case); from the first that does not, the rest is carried again.
  std::string mapped;
  for (std::size_t at = 0; at < text.size();) {
    // U+3000 to U+9FFF (kana, CJK ideographs) have no case: passed over by their first byte.
    if (text[at] == CharacterMark && at + 4 <= text.size() &&
        static_cast<std::uint8_t>(text[at + 1]) >= 0xE3 &&
        static_cast<std::uint8_t>(text[at + 1]) <= 0xE9) {
      at += 4;
      continue;
    }
    if (text[at] != CharacterMark) {  // code page 437 bytes up to the next mark: converted
      at = std::min(text.find(CharacterMark, at), text.size());
      continue;
    }
    const TextCharacter character = TextCharacterAt(text, at);
    if (character.Byte < 0 && !CommonLetter(character.CodePoint)) {
      mapped.clear();
      AppendMapped(mapped, character, LowerCaseOf, LowerCase);
      if (mapped.size() != character.End - at) {
        for (std::size_t rest = character.End; rest < text.size();) {
          const TextCharacter next = TextCharacterAt(text, rest);
          AppendMapped(mapped, next, LowerCaseOf, LowerCase);
          rest = next.End;
        }
        text.replace(at, std::string::npos, mapped);
        return;
      }
      std::copy(mapped.begin(), mapped.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
    }
    at = character.End;
  }
}

void CapitalFirstLetter(std::string& text) {
  if (text.empty()) return;
  if (text[0] != CharacterMark) {
    text[0] = static_cast<char>(UpperCaseOf(static_cast<std::uint8_t>(text[0])));
    return;
  }
  const TextCharacter first = TextCharacterAt(text, 0);
  if (CommonLetter(first.CodePoint)) return;
  std::string capital;
  AppendMapped(capital, first, UpperCaseOf, TitleCase);
  text.replace(0, first.End, capital);
}

int CompareText(std::string_view a, std::string_view b) {
  // Up to the first byte that differs the two are the same characters. A difference inside a
  // marked character is decided by the two characters (the marked → sorts as the byte 26);
  // elsewhere only a mark against a code page byte is out of byte order.
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t at = FirstDifference(a.data(), b.data(), common);
  if (at == common) return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
  for (std::size_t back = 1; back <= 4 && back <= at; ++back) {
    if (a[at - back] == CharacterMark) {
      if (TextCharacterAt(a, at - back).End > at) at -= back;
      break;
    }
  }
  if (a[at] != CharacterMark && b[at] != CharacterMark) {
    return static_cast<std::uint8_t>(a[at]) < static_cast<std::uint8_t>(b[at]) ? -1 : 1;
  }
  const std::uint32_t keyA = SortKey(TextCharacterAt(a, at)),
                      keyB = SortKey(TextCharacterAt(b, at));
  if (keyA != keyB) return keyA < keyB ? -1 : 1;
  return a.compare(at, std::string_view::npos, b, at, std::string_view::npos);
}

std::size_t CharacterCount(std::string_view text, std::size_t limit) {
  // No character is carried in more than five bytes.
  if (limit != SIZE_MAX && text.size() >= 5 * limit) return limit;
  if (!HasMarkedCharacters(text)) return std::min(text.size(), limit);
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count < limit; at = TextCharacterAt(text, at).End)
    ++count;
  return count;
}
