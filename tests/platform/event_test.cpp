#include "platform/event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

::testing::AssertionResult hasOutcome(WaitResult result, WaitOutcome expected) {
  if (result.outcome == expected && result.error == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "outcome " << static_cast<int>(result.outcome) << ", error "
         << result.error << "; expected outcome " << static_cast<int>(expected);
}

#define EXPECT_OUTCOME(result, expected) \
  EXPECT_TRUE(hasOutcome((result), WaitOutcome::expected))

TEST(EventTest, StartsUnsetAndWaitZeroOnlyTests) {
  Event event;
  EXPECT_OUTCOME(event.wait(0), kTimedOut);
  event.set();
  EXPECT_OUTCOME(event.wait(0), kSignalled);
}

TEST(EventTest, SetStaysSetAndWakesEveryWaiter) {
  Event event;
  std::vector<WaitResult> results(3);
  std::vector<std::thread> waiters;
  for (WaitResult& result : results) {
    waiters.emplace_back([&event, &result] { result = event.wait(kInfinite); });
  }
  event.set();
  for (std::thread& waiter : waiters) waiter.join();
  for (const WaitResult& result : results) EXPECT_OUTCOME(result, kSignalled);
  EXPECT_OUTCOME(event.wait(0), kSignalled);
  EXPECT_OUTCOME(event.wait(kInfinite), kSignalled);
}

TEST(EventTest, ResetUnsets) {
  Event event;
  event.set();
  event.reset();
  EXPECT_OUTCOME(event.wait(0), kTimedOut);
  event.reset();
  EXPECT_OUTCOME(event.wait(0), kTimedOut);
}

TEST(EventTest, TimedWaitTimesOutNoEarlier) {
  Event event;
  auto start = std::chrono::steady_clock::now();
  EXPECT_OUTCOME(event.wait(50), kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(50));
}

TEST(EventTest, TimedWaitEndsWhenSetFromAnotherThread) {
  Event event;
  std::thread setter([&event] { event.set(); });
  EXPECT_OUTCOME(event.wait(60000), kSignalled);
  setter.join();
}

TEST(EventTest, InfiniteWaitLastsUntilSetFromAnotherThread) {
  Event event;
  Event returned;
  WaitResult result{WaitOutcome::kFailed, -1};
  std::thread waiter([&] {
    result = event.wait(kInfinite);
    returned.set();
  });
  EXPECT_OUTCOME(returned.wait(100), kTimedOut) << "returned while unset";
  event.set();
  waiter.join();
  EXPECT_OUTCOME(result, kSignalled);
}

::testing::AssertionResult hasEither(EitherResult result,
                                     EitherOutcome expected) {
  if (result.outcome == expected && result.error == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "outcome " << static_cast<int>(result.outcome) << ", error "
         << result.error << "; expected outcome " << static_cast<int>(expected);
}

#define EXPECT_EITHER(result, expected) \
  EXPECT_TRUE(hasEither((result), EitherOutcome::expected))

TEST(WaitForEitherTest, TellsWhichIsSetTheFirstWhenBothAreAndChangesNeither) {
  for (Event::Polled polled : {Event::Polled::kNo, Event::Polled::kYes}) {
    Event first(polled);
    Event second;
    EXPECT_EITHER(waitForEither(first, second, 0), kTimedOut);
    second.set();
    EXPECT_EITHER(waitForEither(first, second, 0), kSecond);
    EXPECT_EITHER(waitForEither(first, second, kInfinite), kSecond);
    first.set();
    EXPECT_EITHER(waitForEither(first, second, kInfinite), kFirst);
    EXPECT_OUTCOME(first.wait(0), kSignalled);
    EXPECT_OUTCOME(second.wait(0), kSignalled);
    EXPECT_TRUE(first.isSet());
  }
}

TEST(WaitForEitherTest, TimedWaitTimesOutNoEarlier) {
  Event first;
  Event second;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EITHER(waitForEither(first, second, 50), kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(50));
}

// Each of the two, set from another thread while the other stays unset,
// ends a wait without a limit, and one set after a reset is seen again.
TEST(WaitForEitherTest, EndsWhenEitherIsSetFromAnotherThread) {
  Event first;
  Event second;
  for (int round = 0; round < 2; ++round) {
    for (bool setFirst : {true, false}) {
      Event& setter = setFirst ? first : second;
      EitherResult result{EitherOutcome::kFailed, -1};
      Event returned;
      std::thread waiter([&] {
        result = waitForEither(first, second, kInfinite);
        returned.set();
      });
      EXPECT_OUTCOME(returned.wait(100), kTimedOut) << "returned while unset";
      setter.set();
      waiter.join();
      if (setFirst) {
        EXPECT_EITHER(result, kFirst);
      } else {
        EXPECT_EITHER(result, kSecond);
      }
      setter.reset();
    }
  }
}

}  // namespace
}  // namespace platform
