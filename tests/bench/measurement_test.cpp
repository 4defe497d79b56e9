#include "bench/measurement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace bench {
namespace {

// Far longer than the short window, so that a request always ends after
// its deadline, however slow the machine.
constexpr auto kSlowRequest = std::chrono::milliseconds(50);
constexpr double kShortWindowSeconds = 0.005;

bool slowRequest(bool ok) {
  std::this_thread::sleep_for(kSlowRequest);
  return ok;
}

TEST(MeasureTest, WindowWithoutLeastCountClosesAtItsDeadline) {
  // A worker starts a request only before the deadline, so this window is
  // long enough for a worker thread to start even on a loaded machine, and
  // the request outlasts it.
  constexpr double kWindowSeconds = 0.5;
  Round round = measure(1, {0, kWindowSeconds, 0, 100}, [](int) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return true;
  });
  EXPECT_EQ(round.completed, 1);
  EXPECT_EQ(round.measured, 0);
  EXPECT_DOUBLE_EQ(round.seconds, kWindowSeconds);
}

TEST(MeasureTest, WindowStaysOpenUntilItsLeastCountHasEnded) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "succeeding requests" : "failing requests");
    Round round = measure(1, {0, kShortWindowSeconds, 3, 100},
                          [ok](int) { return slowRequest(ok); });
    EXPECT_EQ(round.measured, 3);
    EXPECT_EQ(round.completed, 3);
    EXPECT_EQ(round.errors, ok ? 0 : 3);
    EXPECT_EQ(round.latenciesMs.size(), ok ? 3u : 0u);
    EXPECT_GT(round.seconds, kShortWindowSeconds);
  }
}

TEST(MeasureTest, RequestBoundClosesTheWindowEarly) {
  Round round = measure(1, {0, 60, 0, 5}, [](int) { return true; });
  EXPECT_EQ(round.measured, 5);
  EXPECT_LT(round.seconds, 60);
}

}  // namespace
}  // namespace bench
