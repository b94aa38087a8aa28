/*
 * Checks that opening a shared library and finding a function in it either work or fail with a
 * message that names what was needed, with the C library's strlen as the function to find.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

TEST(SharedLibrary, ALibraryThatIsMissingIsNamedInTheMessage) {
  SharedLibrary library;
  std::string error;
  EXPECT_FALSE(library.Open("libxel-no-such-library.so.9", error));
  EXPECT_EQ(error.rfind("needs libxel-no-such-library.so.9, which cannot be loaded: ", 0), 0u)
      << error;
  std::size_t (*length)(const char*) = nullptr;
  // A library that did not open finds nothing, and the pointer stays null.
  EXPECT_FALSE(library.Find("strlen", length, error));
  EXPECT_EQ(length, nullptr);
}

TEST(SharedLibrary, FunctionsAreFoundByNameAndAMissingOneIsNamed) {
  SharedLibrary library;
  std::string error;
  ASSERT_TRUE(library.Open("libc.so.6", error)) << error;
  std::size_t (*length)(const char*) = nullptr;
  ASSERT_TRUE(library.Find("strlen", length, error)) << error;
  EXPECT_EQ(length("seven.."), 7u);
  void (*missing)() = nullptr;
  EXPECT_FALSE(library.Find("xel_no_such_function", missing, error));
  EXPECT_EQ(error, "needs libc.so.6 with xel_no_such_function, which it lacks");
}
