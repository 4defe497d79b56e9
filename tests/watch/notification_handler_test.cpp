#include "watch/notification_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace watch {
namespace {

TEST(NotificationHandlerTest, WatchedNamesMatchWholeAndByteForByte) {
  const std::vector<std::string> watched = {"ZADUVUZ.001", "SR_ERR.001"};
  struct Case {
    std::string name;
    bool expected;
  };
  const Case cases[] = {
      {"ZADUVUZ.001", true},
      {"SR_ERR.001", true},
      {"zaduvuz.001", false},
      {"Sr_Err.001", false},
      {"SR_OUT.001", false},
      {"ZADUVUZ.002", false},
      {"ZADUVUZ.0010", false},
      {"ZADUVUZ.00", false},
      {"XZADUVUZ.001", false},
      {"ZADUVUZ.001 ", false},
      {std::string("ZADUVUZ.001\0x", 13), false},
      {"", false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(isWatchedName(watched, row.name), row.expected) << row.name;
  }
}

TEST(NotificationHandlerTest, NamesLongerThanTheLimitAreNeverWatched) {
  std::string longest(kMaxNameLength, 'N');
  std::string tooLong(kMaxNameLength + 1, 'N');

  EXPECT_TRUE(isWatchedName({longest}, longest));
  EXPECT_FALSE(isWatchedName({tooLong}, tooLong));
}

}  // namespace
}  // namespace watch
