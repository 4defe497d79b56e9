#include "platform/event.h"

#include <chrono>

namespace platform {

void Event::set() {
  // Notifying under the lock: a waiter that sees the event set may destroy
  // it at once, and must not do so while this call still uses `changed_`.
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  changed_.notify_all();
}

void Event::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

WaitResult Event::wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto isSet = [this] { return set_; };
  if (timeoutMs == kInfinite) {
    changed_.wait(lock, isSet);
    return {WaitOutcome::kSignalled, 0};
  }
  bool signalled =
      changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet);
  return {signalled ? WaitOutcome::kSignalled : WaitOutcome::kTimedOut, 0};
}

}  // namespace platform
