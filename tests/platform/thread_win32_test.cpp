#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "platform/event.h"
#include "platform/thread.h"

namespace platform {
namespace {

// What the routine finds out about the thread it runs on.
struct Observed {
  DWORD id = 0;
  Event ran;
};

void observe(void* raw) {
  auto* observed = static_cast<Observed*>(raw);
  observed->id = GetCurrentThreadId();
  observed->ran.set();
}

// The console line of an accepted connection shows the id the start reports,
// so it must be the one the system knows the thread by.
TEST(ThreadWin32Test, ReportedIdIsTheSystemThreadId) {
  Observed joined;
  int error = -1;
  std::unique_ptr<Thread> thread = Thread::start(observe, &joined, &error);
  ASSERT_NE(thread, nullptr) << error;
  thread->join();
  EXPECT_EQ(static_cast<DWORD>(thread->id()), joined.id);

  Observed detached;
  ThreadStart started = startDetachedThread(observe, &detached);
  ASSERT_TRUE(started.started) << started.error;
  ASSERT_EQ(detached.ran.wait(kInfinite).outcome, WaitOutcome::kSignalled);
  EXPECT_EQ(static_cast<DWORD>(started.id), detached.id);
}

}  // namespace
}  // namespace platform
