// What one benchmark run measures and where: counts, durations and the
// directories of the two storages, read from the command line.
#ifndef BENCH_SETTINGS_H_
#define BENCH_SETTINGS_H_

#include <string>
#include <vector>

#include "bench/measurement.h"

namespace bench {

struct Storage {
  std::string name;    // "disk" or "tmpfs", as the report shows it
  std::string parent;  // where its working directories are made
};

struct Settings {
  bool help = false;  // only print usage()
  bool quick = false;
  std::vector<int> printerCounts{1, 16};
  int clientFactor = 4;  // each printer count N also runs with this many x N
  int rounds = 6;        // interleaved rounds of each compared system
  RunLimits limits{0.1, 0.5, 0, 1000000};  // of one round
  int silentConnections = 1000;
  int tlsClients = 8;  // TLS against plain at 1 and at this many clients
  // The service against the npm soap server at each of these client counts.
  std::vector<int> npmClients{8, 64};
  int stalledCalls = 50;
  int idleSeconds = 10;
  // CPUs of the servers, the rest being the load generator's; 0: not split.
  int serverCpus = -1;     // -1: half of them
  int startupRounds = 30;  // starts of each system in the start-up part
  std::vector<Storage> storages;
  std::string outputPath;
  // Other builds' binaries to measure in place of this build's; empty: this
  // build's.
  std::string serviceBinary;
  std::string echoBinary;
  // The parts to run ("service", "echo", "exchange", "stall", "tls",
  // "keys", "silent", "startup", "npm"); empty runs them all.
  std::vector<std::string> only;

  bool runs(const std::string& part) const;
};

// Reads the options (see usage()). Throws std::invalid_argument with a
// message for an unknown option or a missing value.
Settings parseSettings(int argc, char** argv);

std::string usage();

}  // namespace bench

#endif  // BENCH_SETTINGS_H_
