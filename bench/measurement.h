// Timing a request loop run by several threads at once: each thread repeats
// one request until the round's time or request bound is reached, and the
// requests that end inside the measurement window (after a warm-up) count.
// A window that holds fewer than its least number of requests at its
// deadline stays open until that many have ended.
// Rounds of several systems are interleaved by the caller, so that changes
// of the machine's speed over a run fall on all of them alike; the rounds of
// one system are then summed up.
#ifndef BENCH_MEASUREMENT_H_
#define BENCH_MEASUREMENT_H_

#include <functional>
#include <vector>

namespace bench {

struct RunLimits {
  double warmupSeconds;   // requests ending before this are not measured
  double measureSeconds;  // length of the measurement window
  long minRequests;       // the window closes late, after this many
  long maxRequests;       // the window closes early after this many
};

// The requests of one round.
struct Round {
  long measured = 0;   // requests that ended inside the window, errors too
  long completed = 0;  // every request that ended, warm-up included
  long errors = 0;     // requests inside the window that failed
  double seconds = 0;  // the window's actual length
  std::vector<double> latenciesMs;  // of the successful measured requests
};

// The rounds of one system together.
struct LoadResult {
  long measured = 0;
  long completed = 0;
  long errors = 0;
  double seconds = 0;
  double p50Ms = 0;
  double p99Ms = 0;

  double requestsPerSecond() const;
};

// Makes one request for worker `worker` (0 .. workers-1); true when it
// succeeded.
using Request = std::function<bool(int worker)>;

// Runs `workers` threads that each repeat `request` until the window closes,
// and waits for them all. A request that blocks holds its worker, so the
// round ends only when every request in flight has ended.
Round measure(int workers, const RunLimits& limits, const Request& request);

// Sums up rounds: their requests and windows added, the percentiles taken
// over every latency of them all.
LoadResult summarize(const std::vector<Round>& rounds);

}  // namespace bench

#endif  // BENCH_MEASUREMENT_H_
