#include "exchange/replace_all.h"

#include <gtest/gtest.h>

namespace exchange {
namespace {

struct Replacement {
  const char* text;
  const char* needle;
  const char* replacement;
  const char* expected;
};

TEST(ReplaceAllTest, ReplacesLeftToRightWithoutSearchingInsertedText) {
  const Replacement cases[] = {
      {"A\\nB", "\\n", "\n", "A\nB"}, {"\\n\\n", "\\n", "\n", "\n\n"},
      {"\\\\n", "\\n", "\n", "\\\n"},  // backslash, backslash, n
      {"\\", "\\n", "\n", "\\"},      {"no escape", "\\n", "\n", "no escape"},
      {"", "\\n", "\n", ""},          {"OK\n12\n", "\n", "\\n", "OK\\n12\\n"},
      {"aaa", "aa", "b", "ba"},      // no overlap
      {"aaa", "a", "aa", "aaaaaa"},  // inserted text is not searched again
      {"abc", "", "x", "abc"},       // an empty needle changes nothing
      {"abcabc", "abc", "", ""},
  };
  for (const Replacement& row : cases) {
    EXPECT_EQ(replaceAll(row.text, row.needle, row.replacement), row.expected)
        << row.text << " / " << row.needle;
  }
}

}  // namespace
}  // namespace exchange
