// Start-up: how long a server takes from its exec until its port accepts a
// connection, for the service with one and with many printers, the bare
// engine (bare_engine.cpp) and the library probes (library_probe_linux.cpp),
// each started many times in interleaved rounds. Used by one thread.
#ifndef BENCH_STARTUP_H_
#define BENCH_STARTUP_H_

#include <string>
#include <vector>

#include "bench/settings.h"

namespace bench {

// The systems of the start-up table.
extern const char kStartupService[];
extern const char kStartupBare[];       // the target's baseline
extern const char kStartupBareNoTls[];  // the same, OpenSSL left alone
extern const char kProbeStdcxx[];
extern const char kProbeOpenssl[];
extern const char kProbeTinyxml[];

struct StartupRow {
  std::string system;
  int printers = 0;  // configured; 0 for the programs that have none
  int starts = 0;    // measured starts
  double medianMs = 0;
  double minMs = 0;
  double maxMs = 0;
};

struct StartupResult {
  std::vector<StartupRow> rows;
  std::string failure;  // a start that failed: which system, and how
};

// Starts every system `rounds` times, one after the other within a round.
StartupResult measureStartups(const Settings& settings, int rounds);

// The row of `system` with `printers`, or null.
const StartupRow* findStartup(const StartupResult& result,
                              const std::string& system, int printers);

}  // namespace bench

#endif  // BENCH_STARTUP_H_
