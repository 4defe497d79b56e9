#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

#include "platform/event.h"
#include "platform/thread.h"

namespace platform {
namespace {

// What the started thread sees of itself, recorded before it lets the test
// go on.
struct SelfSeen {
  Event recorded;
  long id = 0;
};

void recordOwnId(void* raw) {
  auto* seen = static_cast<SelfSeen*>(raw);
  seen->id = static_cast<long>(syscall(SYS_gettid));
  seen->recorded.set();
}

TEST(ThreadPosixTest, ReportedIdIsTheKernelIdOfTheNewThread) {
  SelfSeen joined;
  int error = -1;
  std::unique_ptr<Thread> thread = Thread::start(recordOwnId, &joined, &error);
  ASSERT_NE(thread, nullptr) << error;
  thread->join();
  EXPECT_EQ(thread->id(), joined.id);

  SelfSeen detached;
  ThreadStart started = startDetachedThread(recordOwnId, &detached);
  ASSERT_TRUE(started.started) << started.error;
  detached.recorded.wait(kInfinite);
  EXPECT_EQ(started.id, detached.id);
}

}  // namespace
}  // namespace platform
