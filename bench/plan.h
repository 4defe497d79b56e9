// The whole benchmark in one run: which deployments are made, in which
// order, and what is measured on each. Used by one thread.
#ifndef BENCH_PLAN_H_
#define BENCH_PLAN_H_

#include <cstddef>
#include <string>
#include <vector>

#include "bench/scenarios.h"
#include "bench/settings.h"
#include "bench/startup.h"

namespace bench {

struct Results {
  std::vector<RunRow> runs;
  std::vector<StallResult> stalls;  // one per storage
  std::vector<RunRow> tlsRuns;      // the service with and without TLS
  std::vector<RunRow> keyRuns;  // the service's prints with and without keys
  // The service and the echo server against the npm soap server.
  std::vector<RunRow> npmRuns;
  std::string npmSoapVersion;
  SilentResult silent;
  SilentResult silentTls;
  // The bare engine with a thread and a context copy per connection.
  SilentResult silentBare;
  long idleTicks = -1;
  StartupResult startup;
  size_t contextSize = 0;  // sizeof(struct soap) in the service's build
  std::string cpus;        // how the CPUs are split (cpu_split.h)
  std::vector<std::string> problems;  // what could not be measured, and why
  // Parts left out because what they need is not installed.
  std::vector<std::string> skipped;
};

// Runs every measurement that `settings` asks for. A deployment that cannot
// start is noted in problems and the run goes on with the next one.
Results runBenchmark(const Settings& settings);

// The run row of `system` on `storage` with `printers` and `clients`, or null.
const RunRow* findRun(const Results& results, const std::string& system,
                      const std::string& storage, int printers, int clients);

}  // namespace bench

#endif  // BENCH_PLAN_H_
