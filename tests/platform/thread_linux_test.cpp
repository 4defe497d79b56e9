#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <pthread.h>
#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <vector>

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


// Where a started thread's stack lies, recorded before it lets the test go
// on; the thread then waits for `end`.
struct StackSeen {
  Event recorded;
  Event* end = nullptr;
  void* base = nullptr;
  size_t size = 0;
  char* deep = nullptr;  // a byte far down the stack that the thread wrote
  Event finished;        // set last, once the thread no longer uses this
};

void recordStack(StackSeen* seen) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &seen->base, &seen->size);
    pthread_attr_destroy(&attributes);
  }
}

void recordOwnStack(void* raw) {
  auto* seen = static_cast<StackSeen*>(raw);
  recordStack(seen);
  seen->recorded.set();
}

// Also uses its stack 64 KiB deep, then waits for `end` and finishes.
void recordOwnStackUsedDeep(void* raw) {
  auto* seen = static_cast<StackSeen*>(raw);
  volatile char frame[64 * 1024];
  for (size_t at = 0; at < sizeof(frame); at += 4096) frame[at] = 1;
  seen->deep = const_cast<char*>(&frame[0]);
  recordStack(seen);
  seen->recorded.set();
  seen->end->wait(kInfinite);
  seen->finished.set();
}

bool isResident(const char* address) {
  auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  auto* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) &
                                       ~(pageSize - 1));
  unsigned char resident = 0;
  return mincore(page, 1, &resident) == 0 && (resident & 1) != 0;
}

size_t defaultStackSize() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(ThreadPosixTest, DetachedThreadsReuseDefaultSizedStacksStillInMemory) {
  // Threads that run at the same time each get a stack of their own.
  Event end;
  std::vector<StackSeen> together(8);
  for (StackSeen& seen : together) {
    seen.end = &end;
    ASSERT_TRUE(startDetachedThread(recordOwnStackUsedDeep, &seen).started);
    seen.recorded.wait(kInfinite);
    EXPECT_EQ(seen.size, defaultStackSize());
  }
  for (size_t first = 0; first < together.size(); ++first) {
    for (size_t second = first + 1; second < together.size(); ++second) {
      EXPECT_NE(together[first].base, together[second].base);
    }
  }
  end.set();
  for (StackSeen& seen : together) seen.finished.wait(kInfinite);

  // Once they have ended, later threads run on their stacks again, with the
  // pages that the earlier thread used still in memory. A thread's end
  // completes a moment after its routine, so the earliest starts may still
  // get a new stack.
  const StackSeen* reused = nullptr;
  for (int attempt = 0; attempt < 100 && reused == nullptr; ++attempt) {
    StackSeen later;
    ASSERT_TRUE(startDetachedThread(recordOwnStack, &later).started);
    later.recorded.wait(kInfinite);
    for (const StackSeen& seen : together) {
      if (later.base == seen.base) reused = &seen;
    }
  }
  ASSERT_NE(reused, nullptr);
  EXPECT_TRUE(isResident(reused->deep));
}

}  // namespace
}  // namespace platform
