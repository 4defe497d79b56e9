#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <condition_variable>
#include <mutex>

#include "platform/thread.h"

namespace platform {

struct Thread::Impl {
  pthread_t handle;
  long id;
};

namespace {

// The identifier a console line shows is the kernel's thread id, which only
// the new thread itself can read; the starter waits until it has reported it.
struct Launch final {
  ThreadRoutine routine;
  void* argument;
  std::mutex mutex;
  std::condition_variable reported;
  long id = 0;
};

void* runLaunched(void* raw) {
  auto* launch = static_cast<Launch*>(raw);
  ThreadRoutine routine = launch->routine;
  void* argument = launch->argument;
  {
    // Notifying under the lock keeps the starter from seeing the id, and
    // destroying `launch` with its condition variable, before the notify has
    // returned.
    std::lock_guard<std::mutex> lock(launch->mutex);
    launch->id = static_cast<long>(syscall(SYS_gettid));
    launch->reported.notify_one();
  }
  // `launch` lives on the starter's stack and may be gone from here on.
  routine(argument);
  return nullptr;
}

// Creates the thread and waits for its id. Returns the pthread error number,
// 0 on success.
int launch(ThreadRoutine routine, void* argument, bool detached,
           pthread_t* handle, long* id) {
  Launch launch{routine, argument, {}, {}, 0};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (detached) {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  }
  int error = pthread_create(handle, &attributes, runLaunched, &launch);
  pthread_attr_destroy(&attributes);
  if (error != 0) return error;
  std::unique_lock<std::mutex> lock(launch.mutex);
  launch.reported.wait(lock, [&launch] { return launch.id != 0; });
  *id = launch.id;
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
