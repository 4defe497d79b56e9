// A manual-reset event: once set it stays set, waking every waiter, until it
// is reset. Used for the process-wide stop signal and for each driver link's
// reply signal. All operations are thread-safe.
#ifndef PLATFORM_EVENT_H_
#define PLATFORM_EVENT_H_

#include <atomic>
#include <cstdint>

namespace platform {

// A wait of this many milliseconds never runs out.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

enum class WaitOutcome { kSignalled, kTimedOut, kFailed };

struct WaitResult {
  WaitOutcome outcome;
  int error;  // the system's error number when outcome is kFailed, else 0
};

class Event final {
 public:
  // Creates the event unset.
  Event();
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Sets the event and wakes every waiter. A waiter that saw the event set
  // may destroy it at once: set() no longer touches it by then.
  void set();
  // Unsets the event; later waits block until the next set().
  void reset();

  // Waits until the event is set or `timeoutMs` milliseconds pass, measured on
  // a steady clock; 0 only tests, kInfinite never times out. Returns
  // kSignalled when the event is set (it stays set), kTimedOut otherwise.
  // kFailed is reserved for backends whose wait can fail.
  WaitResult wait(uint32_t timeoutMs);

 private:
#ifdef _WIN32
  void* handle_;  // the kernel event
#else
  std::atomic<uint32_t> state_{0};  // the word the waiters sleep on
#endif
};

}  // namespace platform

#endif  // PLATFORM_EVENT_H_
