#include <linux/futex.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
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
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE,
          expected, timeout, nullptr, 0);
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

// A sleeper on one word of a futex_waitv() call, while it holds kUnset.
futex_waitv unsetWord(std::atomic<uint32_t>* word) {
  futex_waitv waiter{};
  waiter.val = kUnset;
  waiter.uaddr = reinterpret_cast<uintptr_t>(word);
  waiter.flags = FUTEX_32 | FUTEX_PRIVATE_FLAG;
  return waiter;
}

}  // namespace

Event::Event(Polled polled) {
  if (polled == Polled::kNo) return;
  descriptor_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (descriptor_ < 0) std::abort();
}

Event::~Event() {
  if (descriptor_ >= 0) close(descriptor_);
}

// The waiters sleep on the state word itself, so a set wakes them with one
// system call and they run on without taking any lock.
void Event::set() {
  // The descriptor first: once the word is set a waiter may destroy the
  // event. The eventfd is never read, so one write keeps it readable; each
  // set adds 1, far from the counter's limit, so the write never blocks.
  if (descriptor_ >= 0) {
    uint64_t one = 1;
    ssize_t written = write(descriptor_, &one, sizeof one);
    (void)written;
  }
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
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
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

// futex_waitv() sleeps on both words at once, until a wake of either or a
// deadline on the monotonic clock, which steady_clock reads on Linux. It
// returns at once when a word no longer holds kUnset, so a set between the
// look and the sleep is never missed.
EitherResult waitForEither(Event& first, Event& second, uint32_t timeoutMs) {
  auto isSet = [](Event& event) {
    return event.state_.load(std::memory_order_acquire) == kSet;
  };
  futex_waitv waiters[2] = {unsetWord(&first.state_),
                            unsetWord(&second.state_)};
  timespec deadline{};
  if (timeoutMs != kInfinite) {
    deadline = toTimespec((std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(timeoutMs))
                              .time_since_epoch());
  }
  for (;;) {
    if (isSet(first)) return {EitherOutcome::kFirst, 0};
    if (isSet(second)) return {EitherOutcome::kSecond, 0};
    long woken =
        syscall(SYS_futex_waitv, waiters, 2, 0,
                timeoutMs == kInfinite ? nullptr : &deadline, CLOCK_MONOTONIC);
    if (woken >= 0 || errno == EAGAIN || errno == EINTR) continue;
    if (errno != ETIMEDOUT) return {EitherOutcome::kFailed, errno};
    if (isSet(first)) return {EitherOutcome::kFirst, 0};
    if (isSet(second)) return {EitherOutcome::kSecond, 0};
    return {EitherOutcome::kTimedOut, 0};
  }
}

}  // namespace platform
