// Moments in a driver link's life that a status report shows: when the
// driver last announced a reply, and since when the link owes one. One
// thread records them while any other reads them.
#ifndef INSTANCES_MOMENT_H_
#define INSTANCES_MOMENT_H_

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace instances {

// A moment of the wall clock in milliseconds since 1970-01-01 UTC, or none.
// Thread-safe.
class Moment final {
 public:
  void recordNow();
  void clear() { msSinceEpoch_.store(kNone, std::memory_order_relaxed); }
  // The recorded moment, or nothing before the first recordNow() or after
  // clear().
  std::optional<int64_t> msSinceEpoch() const;

 private:
  static constexpr int64_t kNone = INT64_MIN;
  std::atomic<int64_t> msSinceEpoch_{kNone};
};

// Whether a link owes the driver's reply to an earlier receipt, and since
// when. Only the holder of the link's exchange turn changes it; a status
// report reads it from any thread.
class OwedReply final {
 public:
  // The link owes a reply from now on.
  void owe();
  // The owed reply has come.
  void settle();
  bool owed() const { return owed_.load(std::memory_order_acquire); }
  // When the debt began, or nothing while there is none.
  std::optional<int64_t> sinceMs() const { return since_.msSinceEpoch(); }

 private:
  std::atomic<bool> owed_{false};
  Moment since_;
};

// `ms` after 1970-01-01 UTC as ISO 8601 UTC with milliseconds, such as
// "2027-01-03T12:34:56.789Z"; moments before 1970 too.
std::string utcText(int64_t ms);

}  // namespace instances

#endif  // INSTANCES_MOMENT_H_
