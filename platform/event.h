// A manual-reset event: once set it stays set, waking every waiter, until it
// is reset. Used for the process-wide stop signal and for each driver link's
// reply signals. All operations are thread-safe.
//
// Waits block; none polls. A thread may wait for one event, or for the
// first of two (waitForEither()), as a wait for a reply or for room does
// together with the stop. A polled event (Event::Polled::kYes) can also end
// the platform layer's waits on sockets and handles, such as
// StoppableAccept's: on Linux it carries a descriptor that polls readable
// once it is set, and on Windows its kernel handle serves such waits.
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

class Event;

// The outcome of a wait for the first of two events.
enum class EitherOutcome { kFirst, kSecond, kTimedOut, kFailed };

struct EitherResult {
  EitherOutcome outcome;
  int error;  // the system's error number when outcome is kFailed, else 0
};

// Waits until `first` or `second` is set or `timeoutMs` milliseconds pass,
// measured on a steady clock; 0 only tests, kInfinite never times out.
// Returns kFirst when `first` is set, also when both are, kSecond when only
// `second` is, kTimedOut otherwise; neither event is changed. kFailed, with
// the system's error number, when the system refuses the wait: on Linux it
// needs futex_waitv (kernel 5.16 and later), and gives ENOSYS before that.
// REQUIRES: `first` and `second` are two events, alive for the whole wait.
EitherResult waitForEither(Event& first, Event& second, uint32_t timeoutMs);

class Event final {
 public:
  // Whether the platform layer's waits on sockets and handles can end on
  // the event too.
  enum class Polled { kNo, kYes };

  // Creates the event unset. A polled one takes a descriptor on Linux; a
  // refusal of it, or on Windows of the event itself, ends the process,
  // since nothing that waits on the event could work without it.
  explicit Event(Polled polled);
  Event() : Event(Polled::kNo) {}
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Sets the event and wakes every waiter. A waiter that saw the event set
  // may destroy it at once: set() no longer touches it by then.
  void set();
  // Unsets the event; later waits block until the next set().
  // REQUIRES: the event is not polled (a polled event, the stop, stays set
  // for good).
  void reset();

  // Waits until the event is set or `timeoutMs` milliseconds pass, measured on
  // a steady clock; 0 only tests, kInfinite never times out. Returns
  // kSignalled when the event is set (it stays set), kTimedOut otherwise.
  // kFailed is reserved for backends whose wait can fail.
  WaitResult wait(uint32_t timeoutMs);

  // True when the event is set at this moment; the same as a wait of 0.
  bool isSet() { return wait(0).outcome == WaitOutcome::kSignalled; }

#ifdef _WIN32
  // The kernel event, for the platform layer's own waits.
  void* nativeHandle() const { return handle_; }
#else
  // The descriptor that polls readable once a polled event is set, for the
  // platform layer's own waits; -1 for an event that is not polled.
  int pollDescriptor() const { return descriptor_; }
#endif

 private:
  friend EitherResult waitForEither(Event& first, Event& second,
                                    uint32_t timeoutMs);

#ifdef _WIN32
  void* handle_;  // the kernel event
#else
  std::atomic<uint32_t> state_{0};  // the word the waiters sleep on
  int descriptor_ = -1;             // an eventfd, for a polled event
#endif
};

}  // namespace platform

#endif  // PLATFORM_EVENT_H_
