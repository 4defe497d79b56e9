#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <ctime>

#include "platform/stack_pool_linux.h"
#include "platform/thread.h"

namespace platform {

struct Thread::Impl {
  pthread_t handle;
  long id;
};

namespace {

// The starter learns the new thread's kernel id without waiting for it to be
// scheduled, which would hold up an accept loop at every connection: the
// kernel stores the id before pthread_create() returns, and glibc hands it
// out in the id of the thread's CPU-time clock, built as ~id << 3 plus flag
// bits. That clock can only be had while the thread runs; a thread that has
// already ended recorded its id here at its start.
struct Launch final {
  ThreadRoutine routine;
  void* argument;
  Stack stack;  // a pooled stack, or none for a thread that gets glibc's
  std::atomic<long> id{0};
  std::atomic<int> holders{2};  // the starter and the new thread
};

// The last of the starter and the thread lets go of the launch; for a thread
// on a pooled stack that hands the stack back, to be reused once the thread
// has ended. Its handle is not used after that.
void release(Launch* launch, pthread_t thread) {
  if (launch->holders.fetch_sub(1) != 1) return;
  if (launch->stack.base != nullptr) reclaimWhenEnded(thread, launch->stack);
  delete launch;
}

void* runLaunched(void* raw) {
  auto* launch = static_cast<Launch*>(raw);
  launch->id.store(currentThreadId());
  launch->routine(launch->argument);
  release(launch, pthread_self());
  return nullptr;
}

// REQUIRES: the starter still holds `launch`.
long kernelThreadId(pthread_t handle, const Launch& launch) {
  clockid_t clock;
  if (pthread_getcpuclockid(handle, &clock) == 0) return ~(clock >> 3);
  return launch.id.load();
}

// Creates the thread and reports its id; a thread on a pooled stack stays
// joinable for the pool, which joins it once it has ended. Returns the
// system's error number, 0 on success.
int launch(ThreadRoutine routine, void* argument, bool pooledStack,
           pthread_t* handle, long* id) {
  auto* launch = new Launch{routine, argument, Stack{}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (pooledStack) {
    int error = 0;
    launch->stack = takeStack(&error);
    if (launch->stack.base == nullptr) {
      pthread_attr_destroy(&attributes);
      delete launch;
      return error;
    }
    pthread_attr_setstack(&attributes, launch->stack.base, launch->stack.size);
  }
  int error = pthread_create(handle, &attributes, runLaunched, launch);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    if (pooledStack) returnUnusedStack(launch->stack);
    delete launch;
    return error;
  }
  *id = kernelThreadId(*handle, *launch);
  release(launch, *handle);
  return 0;
}

}  // namespace

long currentThreadId() { return static_cast<long>(syscall(SYS_gettid)); }

ThreadStart startDetachedThread(ThreadRoutine routine, void* argument) {
  pthread_t handle;
  long id = 0;
  int error = launch(routine, argument, /*pooledStack=*/true, &handle, &id);
  return {error == 0, id, error};
}

std::unique_ptr<Thread> Thread::start(ThreadRoutine routine, void* argument,
                                      int* error) {
  auto impl = std::make_unique<Impl>();
  *error = launch(routine, argument, /*pooledStack=*/false, &impl->handle,
                  &impl->id);
  if (*error != 0) return nullptr;
  return std::unique_ptr<Thread>(new Thread(std::move(impl)));
}

Thread::Thread(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Thread::~Thread() = default;

long Thread::id() const { return impl_->id; }

void Thread::join() {
  int error = pthread_join(impl_->handle, nullptr);
  assert(error == 0);
  (void)error;
}

}  // namespace platform
