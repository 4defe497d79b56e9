#include "platform/text_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

struct Conversion {
  std::string from;
  std::string to;
};

TEST(TextModeTest, WritingStoresEachLineFeedAsCrLf) {
  const Conversion cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"A\nB", "A\r\nB"},
      {"\n\n", "\r\n\r\n"},
      {"A\r\nB", "A\r\r\nB"},  // a CR already there is kept
      {"\r", "\r"},
      {"\x1A\xE8\0z"s, "\x1A\xE8\0z"s},  // every other byte as it is
  };
  for (const Conversion& row : cases) {
    EXPECT_EQ(textToStoredBytes(row.from), row.to) << row.from;
  }
}

TEST(TextModeTest, ReadingDeliversCrLfAsLineFeedAndStopsAtEndOfText) {
  const Conversion cases[] = {
      {"", ""},
      {"OK\r\n12", "OK\n12"},
      {"OK\r\n12\r\n", "OK\n12\n"},
      {"A\r\r\nB", "A\r\nB"},
      {"A\rB", "A\rB"},      // a lone CR is kept
      {"A\r", "A\r"},        // also at the very end
      {"A\n\rB", "A\n\rB"},  // LF CR is no pair
      {"AB\x1A"
       "CD",
       "AB"},
      {"\x1A", ""},
      {"A\r\x1A\n", "A\r"},
      {"\xE8\0z"s, "\xE8\0z"s},
  };
  for (const Conversion& row : cases) {
    EXPECT_EQ(storedBytesToText(row.from), row.to) << row.from;
  }
}

}  // namespace
}  // namespace platform
