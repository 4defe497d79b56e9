// Nothing lost under load: a small soak in every test run. The full-size
// soak is the command scripts/test.sh soak.
#include "tests/reliability/soak.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

std::string listed(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

TEST(SoakTest, EveryReceiptReachesItsDriverOnceAndEveryCallerItsOwnReply) {
  SoakReport report = runSoak({4, 4, 25});

  EXPECT_EQ(report.sent, 400);
  EXPECT_EQ(report.received, report.sent);
  EXPECT_EQ(report.lost, 0);
  EXPECT_EQ(report.mixedUp, 0);
  EXPECT_TRUE(report.problems.empty()) << listed(report.problems);
}

}  // namespace
}  // namespace testing_support
