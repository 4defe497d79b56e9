#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <ctime>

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
  std::atomic<long> id{0};
  std::atomic<int> holders{2};  // the starter and the new thread
};

void release(Launch* launch) {
  if (launch->holders.fetch_sub(1) == 1) delete launch;
}

void* runLaunched(void* raw) {
  auto* launch = static_cast<Launch*>(raw);
  launch->id.store(static_cast<long>(syscall(SYS_gettid)));
  ThreadRoutine routine = launch->routine;
  void* argument = launch->argument;
  release(launch);
  routine(argument);
  return nullptr;
}

// REQUIRES: the thread has been neither joined nor detached.
long kernelThreadId(pthread_t handle, const Launch& launch) {
  clockid_t clock;
  if (pthread_getcpuclockid(handle, &clock) == 0) return ~(clock >> 3);
  return launch.id.load();
}

// Creates the thread and reports its id. Returns the pthread error number,
// 0 on success.
int launch(ThreadRoutine routine, void* argument, bool detached,
           pthread_t* handle, long* id) {
  auto* launch = new Launch{routine, argument};
  int error = pthread_create(handle, nullptr, runLaunched, launch);
  if (error != 0) {
    delete launch;
    return error;
  }
  *id = kernelThreadId(*handle, *launch);
  release(launch);
  if (detached) pthread_detach(*handle);
  return 0;
}

}  // namespace

ThreadStart startDetachedThread(ThreadRoutine routine, void* argument) {
  pthread_t handle;
  long id = 0;
  int error = launch(routine, argument, /*detached=*/true, &handle, &id);
  return {error == 0, id, error};
}

std::unique_ptr<Thread> Thread::start(ThreadRoutine routine, void* argument,
                                      int* error) {
  auto impl = std::make_unique<Impl>();
  *error =
      launch(routine, argument, /*detached=*/false, &impl->handle, &impl->id);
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
