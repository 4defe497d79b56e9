#include "platform/address_changes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

// A wait with a minute to run, so that only the wake can end it in time; an
// address change that happens meanwhile ends it the same way.
constexpr uint32_t kLongWaitMs = 60000;

std::unique_ptr<AddressChanges> startFollowing() {
  int error = 0;
  return AddressChanges::follow(&error);
}

// What a stop request relies on while the start-up waits for an address:
// from any thread, before or during the wait, and for every later wait.
TEST(AddressChangesWakeTest, WakeEndsTheWaitInProgressAndEveryLaterOne) {
  std::unique_ptr<AddressChanges> changes = startFollowing();
  if (changes == nullptr) GTEST_SKIP() << "the system tells no address change";
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    changes->wake();
  });
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(changes->waitForChange(kLongWaitMs).outcome,
            WaitOutcome::kSignalled);
  waker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(kLongWaitMs));
  EXPECT_EQ(changes->waitForChange(kLongWaitMs).outcome,
            WaitOutcome::kSignalled);
}

TEST(AddressChangesWakeTest, WakeBeforeTheWaitEndsItAtOnce) {
  std::unique_ptr<AddressChanges> changes = startFollowing();
  if (changes == nullptr) GTEST_SKIP() << "the system tells no address change";
  changes->wake();
  changes->wake();
  EXPECT_EQ(changes->waitForChange(kLongWaitMs).outcome,
            WaitOutcome::kSignalled);
}

}  // namespace
}  // namespace platform
