#include "platform/address_changes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

// A wait with a minute to run, so that only the stop can end it in time; an
// address change that happens meanwhile ends it the same way.
constexpr uint32_t kLongWaitMs = 60000;

// What a stop request relies on while the start-up waits for an address:
// from any thread, before or during the wait, and for every later wait.
TEST(AddressChangesStopTest, StopEndsTheWaitInProgressAndEveryLaterOne) {
  Event stop(Event::Polled::kYes);
  int error = 0;
  std::unique_ptr<AddressChanges> changes =
      AddressChanges::follow(stop, &error);
  if (changes == nullptr) GTEST_SKIP() << "the system tells no address change";
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.set();
  });
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(changes->waitForChange(kLongWaitMs).outcome,
            WaitOutcome::kSignalled);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(kLongWaitMs));
  EXPECT_EQ(changes->waitForChange(kLongWaitMs).outcome,
            WaitOutcome::kSignalled);
}

TEST(AddressChangesStopTest, StopBeforeTheWaitEndsItAtOnce) {
  Event stop(Event::Polled::kYes);
  stop.set();
  int error = 0;
  std::unique_ptr<AddressChanges> changes =
      AddressChanges::follow(stop, &error);
  if (changes == nullptr) GTEST_SKIP() << "the system tells no address change";
  EXPECT_EQ(changes->waitForChange(kLongWaitMs).outcome,
            WaitOutcome::kSignalled);
}

}  // namespace
}  // namespace platform
