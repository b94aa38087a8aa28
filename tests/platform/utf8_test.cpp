#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The steps of feeding the bytes one by one, as letters: C character, P pending, I invalid;
// and the characters decoded.
struct Fed {
  std::string Steps;
  std::u32string Characters;
};
Fed FeedAll(const std::string& bytes) {
  Utf8Decoder decoder;
  Fed fed;
  for (char byte : bytes) {
    const Utf8Step step = FeedUtf8(decoder, static_cast<std::uint8_t>(byte));
    fed.Steps += step == Utf8Step::Character ? 'C' : step == Utf8Step::Pending ? 'P' : 'I';
    if (step == Utf8Step::Character) fed.Characters += decoder.CodePoint;
  }
  return fed;
}

struct StepCase {
  const char* Bytes;
  const char* Steps;
  std::u32string Characters;
};

TEST(Utf8, BytesDecodeOneAtATime) {
  const StepCase cases[] = {
      {"az", "CC", U"az"},
      {"\xC3\xA9", "PC", U"\u00E9"},
      {"\xE2\x82\xAC!", "PPCC", U"\u20AC!"},
      {"\xF0\x9F\x98\x80", "PPPC", U"\U0001F600"},
      {"\x80", "I", U""},                 // a continuation with nothing before it
      {"\xC3z", "PI", U""},               // a sequence cut short; its breaker is not taken
      {"\xC0\xAF", "II", U""},            // C0 and C1 only ever begin overlong forms
      {"\xE0\x80\xAF", "PPI", U""},       // overlong
      {"\xED\xA0\x80", "PPI", U""},       // a surrogate
      {"\xF4\x90\x80\x80", "PPPI", U""},  // past U+10FFFF
      {"\xF5", "I", U""},
      {"\xFF", "I", U""},
  };
  for (const StepCase& test : cases) {
    const Fed fed = FeedAll(test.Bytes);
    EXPECT_EQ(fed.Steps, test.Steps) << test.Bytes;
    EXPECT_EQ(fed.Characters, test.Characters) << test.Bytes;
  }
}

TEST(Utf8, TheDecoderStartsAfreshAfterAFault) {
  const Fed fed = FeedAll("\xC3z\xC3\xA9");
  EXPECT_EQ(fed.Steps, "PIPC");
  EXPECT_EQ(fed.Characters, U"\u00E9");
}

}  // namespace
