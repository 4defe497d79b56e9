/*
 * Worker threads run the request loop together and share one atomic count of the requests that
 * ended after the warm-up, which tells them when to stop. Each thread appends its samples to a
 * vector of its own, so recording takes no lock, and the vectors are read only after all threads
 * are joined. Where the window really ended is settled afterwards from those samples, and only
 * then are requests, errors and latencies counted. Several such rounds are finally pooled into one
 * result.
 */
#include "bench/measurement.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  Clock::time_point end;
  double latencyMs;
  bool ok;
};

Clock::duration seconds(double count) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(count));
}

double percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  return sorted[static_cast<size_t>(fraction * (sorted.size() - 1) + 0.5)];
}

}  // namespace

double LoadResult::requestsPerSecond() const {
  // Failed requests fill window time but do not count towards the rate.
  return seconds > 0 ? (measured - errors) / seconds : 0;
}

Round measure(int workers, const RunLimits& limits, const Request& request) {
  const Clock::time_point windowStart =
      Clock::now() + seconds(limits.warmupSeconds);
  const Clock::time_point deadline =
      windowStart + seconds(limits.measureSeconds);
  std::atomic<long> inWindow{0};
  // Sized before the first thread starts: workers keep references to their elements, which a later
  // resize would invalidate.
  std::vector<std::vector<Sample>> samples(workers);
  std::vector<std::thread> threads;
  for (int worker = 0; worker < workers; ++worker) {
    threads.emplace_back([&, worker] {
      std::vector<Sample>& own = samples[worker];
      for (;;) {
        Clock::time_point begun = Clock::now();
        // Checked before a request starts, so those in flight can overshoot the bound: with
        // maxRequests 100 and 8 workers, up to 107 may be counted.
        long endedInWindow = inWindow.load();
        if (endedInWindow >= limits.maxRequests) return;
        if (begun >= deadline && endedInWindow >= limits.minRequests) return;
        bool ok = request(worker);
        Clock::time_point ended = Clock::now();
        // Requests that end after the deadline count here too, which is why those inside it are
        // counted anew below.
        if (ended >= windowStart) inWindow.fetch_add(1);
        own.push_back(
            {ended,
             std::chrono::duration<double, std::milli>(ended - begun).count(),
             ok});
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // The window ends at the deadline; at its last request inside it when the
  // request bound closed it earlier; at its last request of all when too
  // few had ended by the deadline and the window stayed open for more.
  long byDeadline = 0;
  // Starting from windowStart keeps the window's length from going negative when no request
  // outlasted the warm-up.
  Clock::time_point lastByDeadline = windowStart;
  Clock::time_point lastOfAll = windowStart;
  for (const std::vector<Sample>& own : samples) {
    for (const Sample& sample : own) {
      lastOfAll = std::max(lastOfAll, sample.end);
      if (sample.end < windowStart || sample.end > deadline) continue;
      ++byDeadline;
      lastByDeadline = std::max(lastByDeadline, sample.end);
    }
  }
  Clock::time_point windowEnd = deadline;
  // With minRequests 50 and 30 ended by the deadline, the window reaches to the last request, so
  // the late ones are measured as well.
  if (byDeadline < limits.minRequests) {
    windowEnd = lastOfAll;
  } else if (inWindow.load() >= limits.maxRequests) {
    windowEnd = lastByDeadline;
  }

  Round round;
  for (const std::vector<Sample>& own : samples) {
    round.completed += static_cast<long>(own.size());
    for (const Sample& sample : own) {
      if (sample.end < windowStart || sample.end > windowEnd) continue;
      ++round.measured;
      if (sample.ok) {
        round.latenciesMs.push_back(sample.latencyMs);
      } else {
        ++round.errors;
      }
    }
  }
  round.seconds =
      std::chrono::duration<double>(windowEnd - windowStart).count();
  return round;
}

LoadResult summarize(const std::vector<Round>& rounds) {
  LoadResult result;
  std::vector<double> latencies;
  for (const Round& round : rounds) {
    result.measured += round.measured;
    result.completed += round.completed;
    result.errors += round.errors;
    result.seconds += round.seconds;
    latencies.insert(latencies.end(), round.latenciesMs.begin(),
                     round.latenciesMs.end());
  }
  // percentile() needs ascending order across all rounds, not just within each.
  std::sort(latencies.begin(), latencies.end());
  result.p50Ms = percentile(latencies, 0.50);
  result.p99Ms = percentile(latencies, 0.99);
  return result;
}

}  // namespace bench
