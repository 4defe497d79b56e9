#include <windows.h>

#include <cstdlib>

#include "platform/event.h"

namespace platform {

// Manual reset, initially unset, unnamed. Without an event nothing that waits
// on it could work, so a refusal ends the process. Every kernel event can
// end the waits on handles, so a polled one needs nothing more.
Event::Event(Polled) : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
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

// A wait for any of several objects reports the lowest index of those
// signalled, so `first` wins when both are set.
EitherResult waitForEither(Event& first, Event& second, uint32_t timeoutMs) {
  HANDLE handles[2] = {first.handle_, second.handle_};
  switch (WaitForMultipleObjects(2, handles, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
      return {EitherOutcome::kFirst, 0};
    case WAIT_OBJECT_0 + 1:
      return {EitherOutcome::kSecond, 0};
    case WAIT_TIMEOUT:
      return {EitherOutcome::kTimedOut, 0};
    default:
      return {EitherOutcome::kFailed, static_cast<int>(GetLastError())};
  }
}

}  // namespace platform
