// Readings of another process's resource use from /proc: CPU time, resident
// memory and thread count. Any thread may call these.
#ifndef BENCH_PROCESS_STATS_H_
#define BENCH_PROCESS_STATS_H_

#include <vector>

namespace bench {

struct ProcessSample {
  long cpuTicks = 0;    // user + system time of every thread, dead ones too
  long rssKiB = 0;      // VmRSS
  long peakRssKiB = 0;  // VmHWM
  long threads = 0;
};

// Reads /proc/`pid`/stat and /proc/`pid`/status. Returns false and leaves
// *sample untouched when the process is gone or a file cannot be parsed.
bool sampleProcess(int pid, ProcessSample* sample);

// The summed CPU ticks of `pids`; a process that is gone counts 0.
long cpuTicksOf(const std::vector<int>& pids);

// The CPU ticks of the main thread of `pid` alone (in the service, the
// thread that accepts); 0 when the process is gone.
long mainThreadTicksOf(int pid);

// Clock ticks per second, the unit of cpuTicks.
long ticksPerSecond();

// The process id of the benchmark itself.
int ownProcessId();

}  // namespace bench

#endif  // BENCH_PROCESS_STATS_H_
