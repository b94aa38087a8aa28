#include "core/lazy_array.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Texts = LazyArray<std::string, 4>;

// The texts of the array, joined, read through its const side (which never builds it).
std::string Joined(const Texts& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += text + "|";
  return joined;
}

TEST(LazyArray, AnArrayNeverReachedReadsAsDefaultElements) {
  static Texts texts;  // as the program's own: zero bytes until reached
  EXPECT_EQ(Joined(texts), "||||");
  EXPECT_EQ(texts.size(), 4u);
  EXPECT_THROW(static_cast<const Texts&>(texts).at(4), std::out_of_range);
  texts[2] = "two";
  EXPECT_EQ(Joined(texts), "||two||");
  EXPECT_THROW(texts.at(4), std::out_of_range);
  texts.Reset();
  EXPECT_EQ(Joined(texts), "||||");
  texts.at(1) = "one";
  EXPECT_EQ(Joined(texts), "|one|||");
}

// Copies and assignments between built and unbuilt arrays carry the elements, never the
// storage: each side reads as it should after the other changes.
TEST(LazyArray, CopiesCarryTheElementsBuiltOrNot) {
  Texts built;
  built[0] = "zero";
  const Texts unbuilt;

  Texts copyOfBuilt(built);
  built[0] = "changed";
  EXPECT_EQ(Joined(copyOfBuilt), "zero||||");
  const Texts copyOfUnbuilt(unbuilt);
  EXPECT_EQ(Joined(copyOfUnbuilt), "||||");

  Texts target;
  target = built;  // unbuilt from built
  EXPECT_EQ(Joined(target), "changed||||");
  target = copyOfBuilt;  // built from built
  EXPECT_EQ(Joined(target), "zero||||");
  target = unbuilt;  // built from unbuilt
  EXPECT_EQ(Joined(target), "||||");
  const Texts& same = target;
  target = same;
  EXPECT_EQ(Joined(target), "||||");
  target[3] = "three";
  EXPECT_EQ(Joined(target), "|||three|");
  EXPECT_EQ(Joined(copyOfBuilt), "zero||||");
}

}  // namespace
