/*
 * Checks the UTC text of millisecond counts around 1970 at calendar edges, and that an owed reply
 * has a moment while it is owed and none before or after.
 */
#include "instances/moment.h"

#include <gtest/gtest.h>

namespace instances {
namespace {

TEST(MomentTest, UtcTextIsIso8601WithMilliseconds) {
  // Counts before 1970 must round down: -1 is second -1 plus 999 ms, whereas division towards zero
  // would give second 0 and -1 ms.
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},  // a leap day of a 400th year
      {4107542399999, "2100-02-28T23:59:59.999Z"},  // 2100 is no leap year
      {4107542400000, "2100-03-01T00:00:00.000Z"},
      {1798979696789, "2027-01-03T12:34:56.789Z"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(utcText(row.ms), row.text) << row.ms;
  }
}

TEST(MomentTest, OwedReplyKeepsItsMomentWhileOwed) {
  OwedReply reply;
  EXPECT_FALSE(reply.owed());
  EXPECT_FALSE(reply.sinceMs());
  reply.owe();
  EXPECT_TRUE(reply.owed());
  EXPECT_TRUE(reply.sinceMs());
  reply.settle();
  EXPECT_FALSE(reply.owed());
  EXPECT_FALSE(reply.sinceMs());
}

}  // namespace
}  // namespace instances
