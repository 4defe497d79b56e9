#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>

#include "platform/event.h"

namespace platform {
namespace {

constexpr uint32_t kUnset = 0;
constexpr uint32_t kSet = 1;

// Sleeps while `*word` still holds `expected`, for at most `timeout` (none
// when nullptr). Returns early on a wake, a signal or a changed word; the
// caller looks at the word again.
void futexWait(std::atomic<uint32_t>* word, uint32_t expected,
               const timespec* timeout) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word),
          FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

// Wakes every thread asleep on `word`.
void futexWakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE,
          INT_MAX, nullptr, nullptr, 0);
}

timespec toTimespec(std::chrono::nanoseconds span) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>((span - seconds).count())};
}

}  // namespace

Event::Event() = default;

Event::~Event() = default;

// The waiters sleep on the state word itself, so a set wakes them with one
// system call and they run on without taking any lock.
void Event::set() {
  state_.store(kSet, std::memory_order_release);
  // A waiter that saw the store may already have destroyed the event; the
  // wake then names a dead address, which wakes nobody or only causes a
  // spurious wake-up that every waiter on a futex tolerates. Nothing is
  // read or written there.
  futexWakeAll(&state_);
}

void Event::reset() { state_.store(kUnset, std::memory_order_relaxed); }

WaitResult Event::wait(uint32_t timeoutMs) {
  auto isSet = [this] {
    return state_.load(std::memory_order_acquire) == kSet;
  };
  if (timeoutMs == kInfinite) {
    while (!isSet()) futexWait(&state_, kUnset, nullptr);
    return {WaitOutcome::kSignalled, 0};
  }
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(timeoutMs);
  while (!isSet()) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) {
      return {WaitOutcome::kTimedOut, 0};
    }
    timespec timeout = toTimespec(left);
    futexWait(&state_, kUnset, &timeout);
  }
  return {WaitOutcome::kSignalled, 0};
}

}  // namespace platform
