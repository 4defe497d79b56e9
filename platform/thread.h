// Starting threads that run one routine with one pointer argument. A started
// thread runs at once; its numeric identifier is the system's own thread id
// (what a console line shows). Thread-safe.
#ifndef PLATFORM_THREAD_H_
#define PLATFORM_THREAD_H_

#include <memory>

namespace platform {

using ThreadRoutine = void (*)(void* argument);

struct ThreadStart {
  bool started;
  long id;    // the new thread's identifier when started
  int error;  // the system's error number when not started
};

// Starts `routine(argument)` on a detached thread: the caller never waits for
// it and holds nothing of it, and it ends with its routine. Its stack has the
// default size; the POSIX backend keeps it for a later thread. Returns
// started false with the error number when the system refuses to create the
// thread; the routine then never runs.
ThreadStart startDetachedThread(ThreadRoutine routine, void* argument);

// The system's identifier of the calling thread, as ThreadStart reports it.
long currentThreadId();

// A thread that its starter waits for with join().
class Thread final {
 public:
  // Starts `routine(argument)`. Returns nullptr and sets *error to the system's
  // error number when the thread cannot be created.
  static std::unique_ptr<Thread> start(ThreadRoutine routine, void* argument,
                                       int* error);

  ~Thread();  // REQUIRES: join() has returned.
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  long id() const;

  // Blocks until the routine has returned. Call once.
  void join();

  struct Impl;

 private:
  explicit Thread(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // PLATFORM_THREAD_H_
