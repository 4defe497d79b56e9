#include <windows.h>

#include "platform/thread.h"

namespace platform {

struct Thread::Impl {
  HANDLE handle;
  long id;
};

namespace {

// What the new thread runs; it owns this record and frees it at its start.
struct Launch final {
  ThreadRoutine routine;
  void* argument;
};

DWORD WINAPI runLaunched(LPVOID raw) {
  Launch launch = *static_cast<Launch*>(raw);
  delete static_cast<Launch*>(raw);
  launch.routine(launch.argument);
  return 0;
}

// Starts the thread at once with the default attributes and stack size.
// Returns its handle, or null with *error set; *id is the identifier that
// CreateThread() reports.
HANDLE launch(ThreadRoutine routine, void* argument, long* id, int* error) {
  auto* record = new Launch{routine, argument};
  DWORD threadId = 0;
  HANDLE handle = CreateThread(nullptr, 0, runLaunched, record, 0, &threadId);
  if (handle == nullptr) {
    *error = static_cast<int>(GetLastError());
    delete record;
    return nullptr;
  }
  *error = 0;
  *id = static_cast<long>(threadId);
  return handle;
}

}  // namespace

long currentThreadId() { return static_cast<long>(GetCurrentThreadId()); }

ThreadStart startDetachedThread(ThreadRoutine routine, void* argument) {
  long id = 0;
  int error = 0;
  HANDLE handle = launch(routine, argument, &id, &error);
  if (handle == nullptr) return {false, 0, error};
  // The thread runs on without its handle; nothing waits for it.
  CloseHandle(handle);
  return {true, id, 0};
}

std::unique_ptr<Thread> Thread::start(ThreadRoutine routine, void* argument,
                                      int* error) {
  auto impl = std::make_unique<Impl>();
  impl->handle = launch(routine, argument, &impl->id, error);
  if (impl->handle == nullptr) return nullptr;
  return std::unique_ptr<Thread>(new Thread(std::move(impl)));
}

Thread::Thread(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Thread::~Thread() { CloseHandle(impl_->handle); }

long Thread::id() const { return impl_->id; }

void Thread::join() { WaitForSingleObject(impl_->handle, INFINITE); }

}  // namespace platform
