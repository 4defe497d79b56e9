#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/address_changes.h"

namespace platform {
namespace {

// An address of this process's own number on the loopback interface, which
// nothing else uses; adding one needs root and iproute2. (Whether a wait
// without a change runs out is not tested: any program on the machine may
// change an address meanwhile.)
TEST(AddressChangesTest, AddedAddressEndsTheWait) {
  std::string address = "10.254." + std::to_string(getpid() % 250) + "." +
                        std::to_string(1 + getpid() / 250 % 250) + "/32";
  int error = 0;
  std::unique_ptr<AddressChanges> changes = AddressChanges::follow(&error);
  ASSERT_NE(changes, nullptr) << error;
  if (std::system(("ip addr add " + address + " dev lo 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "adding an address to lo needs root and iproute2";
  }

  WaitResult changed = changes->waitForChange(30000);
  std::system(("ip addr del " + address + " dev lo").c_str());
  EXPECT_EQ(changed.outcome, WaitOutcome::kSignalled);
  // The removal is a change too.
  EXPECT_EQ(changes->waitForChange(30000).outcome, WaitOutcome::kSignalled);
}

}  // namespace
}  // namespace platform
