#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/address_changes.h"

namespace platform {
namespace {

// Moves the calling thread into a new network namespace, and back into the
// one it was in at its end, so that the tests after it see the machine's.
class OwnNetworkNamespace {
 public:
  OwnNetworkNamespace() : previous_(open("/proc/self/ns/net", O_RDONLY)) {
    entered_ = previous_ >= 0 && unshare(CLONE_NEWNET) == 0;
  }
  ~OwnNetworkNamespace() {
    if (entered_) setns(previous_, CLONE_NEWNET);
    if (previous_ >= 0) close(previous_);
  }
  bool entered() const { return entered_; }

 private:
  int previous_;
  bool entered_ = false;
};

// In a network namespace of its own no other program changes an address,
// the machine's interfaces stay untouched, and the loopback interface starts
// without addresses. Entering one needs root, and changing it iproute2.
TEST(AddressChangesTest, AddedAddressEndsTheWait) {
  OwnNetworkNamespace own;
  if (!own.entered()) {
    GTEST_SKIP() << "a network namespace of its own needs root";
  }
  Event stop(Event::Polled::kYes);
  int error = 0;
  std::unique_ptr<AddressChanges> changes =
      AddressChanges::follow(stop, &error);
  ASSERT_NE(changes, nullptr) << error;
  EXPECT_EQ(changes->waitForChange(200).outcome, WaitOutcome::kTimedOut);
  if (std::system("ip addr add 127.0.0.2/8 dev lo 2>/dev/null") != 0) {
    GTEST_SKIP() << "changing an address needs iproute2";
  }

  EXPECT_EQ(changes->waitForChange(30000).outcome, WaitOutcome::kSignalled);
  ASSERT_EQ(std::system("ip addr del 127.0.0.2/8 dev lo"), 0);
  // The removal is a change too.
  EXPECT_EQ(changes->waitForChange(30000).outcome, WaitOutcome::kSignalled);
}

}  // namespace
}  // namespace platform
