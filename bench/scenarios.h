// The benchmark's measurements: load runs of the service and the baselines
// compared round by round, the stalled printer, the silent connections and
// the idle service. Used by one thread.
#ifndef BENCH_SCENARIOS_H_
#define BENCH_SCENARIOS_H_

#include <functional>
#include <string>
#include <vector>

#include "bench/deployment.h"
#include "bench/load_generator.h"
#include "bench/measurement.h"
#include "bench/process_stats.h"
#include "bench/settings.h"

namespace bench {

// The systems measured side by side.
extern const char kService[];
extern const char kEcho[];          // baseline A
extern const char kExchangeLoop[];  // baseline B
extern const char kServiceTls[];    // the service with a certificate
// The same, clients resuming, with P-384 or X25519 first in their groups.
extern const char kServiceTlsResumedP384First[];
extern const char kServiceTlsResumedX25519First[];
extern const char kServiceTlsEcdsa[];         // with an ECDSA certificate
extern const char kServiceTlsEcdsaResumed[];  // the same, clients resuming
// The same, clients of TLS 1.2 resuming.
extern const char kServiceTls12EcdsaResumed[];
extern const char kServiceKeyed[];      // the service, every print with a key
extern const char kServiceNoPrinter[];  // the service, printer not configured
extern const char kNpmEcho[];           // the npm soap server's echo

// One system's load runs and the processes' readings around them. Figures
// that do not apply to a system are negative.
struct RunRow {
  std::string system;
  std::string storage;
  int printers = 0;
  int clients = 0;
  LoadResult load;
  double serverCpuPer1000 = -1;     // CPU seconds per 1000 requests
  double simulatorCpuPer1000 = -1;  // all simulators together
  // The server's main thread alone: the service's accept loop.
  double mainThreadCpuPer1000 = -1;
  // The load generator's clients: over TLS their own handshakes, which
  // bound the rate of a single client as much as the server's do.
  double loadCpuPer1000 = -1;
  long peakRssKiB = -1;  // the server's, since its start
};

// One system in a comparison: how to run a round of its load, and whose CPU
// and memory count for it.
struct Contender {
  RunRow row;  // what names it; compare() fills in the figures
  std::function<Round()> round;
  int serverPid = 0;
  bool serverMemory = true;  // false: the server's peak RSS is not its own
  std::vector<int> simulatorPids;
};

// The deployment's server loaded by `clients` clients spread over its
// loaded printers (printer 1 when it has none), sending their requests as
// `options` says; over TLS when the deployment has an authority, which
// takes the place of the one in `options`.
Contender serverContender(const Deployment& deployment,
                          const std::string& system, const std::string& storage,
                          int printers, int clients, const RunLimits& limits,
                          LoadOptions options = {});

// Runs `rounds` rounds of every contender in turn, so that each round of one
// has the others idle, and sums each one's rounds up, in contender order.
std::vector<RunRow> compare(const std::vector<Contender>& contenders,
                            int rounds);

struct StallResult {
  RunRow without;
  RunRow with;
  int stalledCalls = 0;
  bool held = false;  // every stalled call reached the service and waited
  std::string ended;  // a process that ended by itself (Deployment::failure)
};

// Two services, each with `printers` loaded printers and one whose driver
// never answers; one of them holds `stalledCalls` calls waiting on it. The
// same load on both, round by round.
StallResult runStall(const Storage& storage, int printers, int stalledCalls,
                     const RunLimits& limits, int rounds);

struct SilentResult {
  int connections = 0;
  bool held = false;  // every connection was accepted and got its thread
  std::string ended;  // a process that ended by itself (Deployment::failure)
  ProcessSample before;
  ProcessSample after;
};

// The server's memory and threads before and with `connections` connections
// that never send a byte; to a TLS listener each waits in its handshake.
// REQUIRES: the server has a thread for each connection.
SilentResult runSilentConnections(const Deployment& deployment,
                                  int connections);

// The server's CPU ticks over `seconds` without traffic.
long idleTicks(const Deployment& deployment, int seconds);

}  // namespace bench

#endif  // BENCH_SCENARIOS_H_
