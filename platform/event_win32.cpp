#include <windows.h>

#include <cstdlib>

#include "platform/event.h"

namespace platform {

// Manual reset, initially unset, unnamed. Without an event nothing that waits
// on it could work, so a refusal ends the process.
Event::Event() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (handle_ == nullptr) std::abort();
}

Event::~Event() { CloseHandle(handle_); }

// SetEvent() works on the kernel object, which the call itself keeps alive,
// so a waiter may close the handle as soon as it sees the event set.
void Event::set() { SetEvent(handle_); }

void Event::reset() { ResetEvent(handle_); }

static_assert(kInfinite == INFINITE, "a wait of kInfinite must never run out");

WaitResult Event::wait(uint32_t timeoutMs) {
  switch (WaitForSingleObject(handle_, timeoutMs)) {
    case WAIT_OBJECT_0:
      return {WaitOutcome::kSignalled, 0};
    case WAIT_TIMEOUT:
      return {WaitOutcome::kTimedOut, 0};
    default:
      return {WaitOutcome::kFailed, static_cast<int>(GetLastError())};
  }
}

}  // namespace platform
