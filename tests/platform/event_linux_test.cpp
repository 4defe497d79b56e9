// The descriptor of a polled event, which the accept and other poll()-based
// waits of the platform layer sleep on beside their own.
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "platform/event.h"

namespace platform {
namespace {

bool pollsReadable(int descriptor, int timeoutMs) {
  pollfd wait{descriptor, POLLIN, 0};
  return poll(&wait, 1, timeoutMs) == 1 && (wait.revents & POLLIN) != 0;
}

TEST(PolledEventTest, OnlyAPolledEventHasADescriptor) {
  Event plain;
  Event polled(Event::Polled::kYes);
  EXPECT_EQ(plain.pollDescriptor(), -1);
  EXPECT_GE(polled.pollDescriptor(), 0);
}

// Readable once set, for every later poll too: the stop holds for good.
TEST(PolledEventTest, DescriptorPollsReadableOnceSetFromAnotherThread) {
  Event polled(Event::Polled::kYes);
  EXPECT_FALSE(pollsReadable(polled.pollDescriptor(), 0));
  std::thread setter([&polled] { polled.set(); });
  EXPECT_TRUE(pollsReadable(polled.pollDescriptor(), -1));
  setter.join();
  EXPECT_TRUE(pollsReadable(polled.pollDescriptor(), 0));
  EXPECT_TRUE(polled.isSet());
}

}  // namespace
}  // namespace platform
