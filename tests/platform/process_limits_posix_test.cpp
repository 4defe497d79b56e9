#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/process_limits.h"

namespace platform {
namespace {

TEST(ProcessLimitsTest, RaisesTheSoftDescriptorLimitToTheHardOne) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GT(limit.rlim_max, 64u);
  rlim_t hard = limit.rlim_max;
  limit.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

  int error = -1;
  EXPECT_TRUE(raiseOpenFileLimit(&error));
  EXPECT_EQ(error, 0);

  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_EQ(limit.rlim_cur, hard);
  EXPECT_EQ(limit.rlim_max, hard);
  EXPECT_TRUE(raiseOpenFileLimit(&error)) << "already at the hard limit";
}

}  // namespace
}  // namespace platform
