#include "platform/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/event.h"

namespace platform {
namespace {

void setEvent(void* event) { static_cast<Event*>(event)->set(); }

// Starts a second thread from inside the first, so that the id the start
// reports can be compared with its caller's.
struct Nested {
  long innerId = 0;
  int error = -1;
};

void startInner(void* raw) {
  auto* nested = static_cast<Nested*>(raw);
  Event ran;
  std::unique_ptr<Thread> inner = Thread::start(setEvent, &ran, &nested->error);
  if (!inner) return;
  nested->innerId = inner->id();
  inner->join();
}

TEST(ThreadTest, StartReportsANewNonZeroId) {
  Nested nested;
  int error = -1;
  std::unique_ptr<Thread> outer = Thread::start(startInner, &nested, &error);
  ASSERT_NE(outer, nullptr) << error;
  EXPECT_EQ(error, 0);
  outer->join();
  EXPECT_EQ(nested.error, 0);
  EXPECT_NE(outer->id(), 0);
  EXPECT_NE(nested.innerId, 0);
  EXPECT_NE(nested.innerId, outer->id());
}

struct Slow {
  Event go;
  bool finished = false;
};

void finishSlowly(void* raw) {
  auto* slow = static_cast<Slow*>(raw);
  slow->go.wait(kInfinite);
  // Long enough that a join which did not wait would see finished false.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  slow->finished = true;
}

TEST(ThreadTest, JoinWaitsForTheRoutine) {
  Slow slow;
  int error = -1;
  std::unique_ptr<Thread> thread = Thread::start(finishSlowly, &slow, &error);
  ASSERT_NE(thread, nullptr) << error;
  slow.go.set();
  thread->join();
  EXPECT_TRUE(slow.finished);
}

TEST(ThreadTest, DetachedThreadRunsTheRoutine) {
  Event ran;
  ThreadStart started = startDetachedThread(setEvent, &ran);
  ASSERT_TRUE(started.started) << started.error;
  EXPECT_NE(started.id, 0);
  EXPECT_EQ(ran.wait(kInfinite).outcome, WaitOutcome::kSignalled);
}

}  // namespace
}  // namespace platform
