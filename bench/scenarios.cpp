/*
 * Turns deployments into measured rows: a contender pairs a server's load round with the processes
 * whose CPU counts for it, and compare() runs the contenders in turn, reading CPU ticks around
 * each round. The stall and silent-connection runs first hold connections open and wait until the
 * server's thread count shows that each has been taken up. The stall run then hands two services
 * to compare(), while the silent run compares memory samples taken before and after. A deployment
 * must outlive the contenders made from it, since they keep its port and process ids.
 */
#include "bench/scenarios.h"

#include <chrono>
#include <thread>

#include "bench/load_generator.h"

namespace bench {
namespace {

// /proc offers nothing to block on, so the harness samples it while it
// waits for the service to take up connections; bounded by kSettleLimit.
constexpr auto kSampleInterval = std::chrono::milliseconds(50);
// Bounds each wait separately: runSilentConnections() makes up to three in a row, so about 60 s at
// worst.
constexpr auto kSettleLimit = std::chrono::seconds(20);

// A process that is gone reads as all zeros, because sampleProcess() then leaves the fresh sample
// untouched.
ProcessSample sampleOrEmpty(int pid) {
  ProcessSample sample;
  sampleProcess(pid, &sample);
  return sample;
}

// True once the process runs at least `threads` threads.
bool waitForThreads(int pid, long threads) {
  auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  // A process that has ended shows 0 threads, so the wait then runs to its deadline and returns
  // false.
  while (sampleOrEmpty(pid).threads < threads) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kSampleInterval);
  }
  return true;
}

// The process's sample once its resident size has stopped growing: new
// connection threads touch their contexts a moment after they start.
ProcessSample settledSample(int pid) {
  auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  ProcessSample last = sampleOrEmpty(pid);
  for (;;) {
    // Readings are 200 ms apart and two equal ones in a row end the wait: 9000, 9800, 9800 KiB
    // returns the third. At the deadline the latest reading is returned even if memory still
    // grows.
    std::this_thread::sleep_for(4 * kSampleInterval);
    ProcessSample now = sampleOrEmpty(pid);
    if (now.rssKiB == last.rssKiB ||
        std::chrono::steady_clock::now() >= deadline) {
      return now;
    }
    last = now;
  }
}

// With 100 ticks per second, 250 ticks over 500 requests give 1000 * 250 / 100 / 500 = 5 CPU
// seconds. No requests give 0, not the negative value that marks a figure as not applying.
double cpuSecondsPer1000(long ticks, long requests) {
  if (requests <= 0) return 0;
  return 1000.0 * ticks / ticksPerSecond() / requests;
}

}  // namespace

// The header's extern declarations give these constants external linkage; a const array is
// otherwise local to its file. findRun() matches rows by this text.
const char kService[] = "service";
const char kEcho[] = "A: echo server";
const char kExchangeLoop[] = "B: exchange loop";
const char kServiceTls[] = "service over TLS";
const char kServiceTlsResumedP384First[] =
    "service over TLS, resumed, P-384 first";
const char kServiceTlsResumedX25519First[] =
    "service over TLS, resumed, X25519 first";
const char kServiceTlsEcdsa[] = "service over TLS, ECDSA";
const char kServiceTlsEcdsaResumed[] = "service over TLS, ECDSA, resumed";
const char kServiceTls12EcdsaResumed[] = "service over TLS 1.2, ECDSA, resumed";
const char kServiceKeyed[] = "service, keyed prints";
const char kServiceNoPrinter[] = "service, printer not configured";
const char kNpmEcho[] = "npm soap echo";

Contender serverContender(const Deployment& deployment,
                          const std::string& system, const std::string& storage,
                          int printers, int clients, const RunLimits& limits,
                          LoadOptions options) {
  Contender contender;
  contender.row.system = system;
  contender.row.storage = storage;
  contender.row.printers = printers;
  contender.row.clients = clients;
  std::vector<int> targets = deployment.printers();
  if (targets.empty()) targets.push_back(1);
  int port = deployment.port();
  options.authority = deployment.authority();
  // Captures copies of the port and targets, not the deployment, so the function itself holds no
  // reference to it; the server must still be running when a round is called.
  contender.round = [port, targets, clients, limits, options] {
    return loadServer(port, targets, clients, limits, options);
  };
  contender.serverPid = deployment.serverPid();
  contender.simulatorPids = deployment.simulatorPids();
  return contender;
}

std::vector<RunRow> compare(const std::vector<Contender>& contenders,
                            int rounds) {
  std::vector<std::vector<Round>> done(contenders.size());
  std::vector<long> serverTicks(contenders.size(), 0);
  std::vector<long> simulatorTicks(contenders.size(), 0);
  std::vector<long> mainThreadTicks(contenders.size(), 0);
  std::vector<long> loadTicks(contenders.size(), 0);
  for (int round = 0; round < rounds; ++round) {
    for (size_t index = 0; index < contenders.size(); ++index) {
      const Contender& contender = contenders[index];
      long server = cpuTicksOf({contender.serverPid});
      long simulators = cpuTicksOf(contender.simulatorPids);
      long mainThread = mainThreadTicksOf(contender.serverPid);
      // The benchmark's own ticks are read last before the round and first after it, which keeps
      // the cost of sampling the other processes out of the load generator's figure.
      long load = cpuTicksOf({ownProcessId()});
      done[index].push_back(contender.round());
      loadTicks[index] += cpuTicksOf({ownProcessId()}) - load;
      serverTicks[index] += cpuTicksOf({contender.serverPid}) - server;
      mainThreadTicks[index] +=
          mainThreadTicksOf(contender.serverPid) - mainThread;
      simulatorTicks[index] += cpuTicksOf(contender.simulatorPids) - simulators;
    }
  }
  std::vector<RunRow> rows;
  for (size_t index = 0; index < contenders.size(); ++index) {
    RunRow row = contenders[index].row;
    row.load = summarize(done[index]);
    // Divides by completed, not measured, requests because the ticks span the whole round, warm-up
    // included. With 120 completed and 100 measured, dividing by 100 would overstate the cost by a
    // fifth.
    row.serverCpuPer1000 =
        cpuSecondsPer1000(serverTicks[index], row.load.completed);
    // The benchmark's own main thread runs no load, and a server in the
    // benchmark's process has no load generator of its own.
    if (contenders[index].serverPid != ownProcessId()) {
      row.mainThreadCpuPer1000 =
          cpuSecondsPer1000(mainThreadTicks[index], row.load.completed);
      row.loadCpuPer1000 =
          cpuSecondsPer1000(loadTicks[index], row.load.completed);
    }
    if (!contenders[index].simulatorPids.empty()) {
      row.simulatorCpuPer1000 =
          cpuSecondsPer1000(simulatorTicks[index], row.load.completed);
    }
    // The peak covers the server's whole life, so contenders sharing one server get the same
    // figure whatever their client counts.
    if (contenders[index].serverMemory) {
      row.peakRssKiB = sampleOrEmpty(contenders[index].serverPid).peakRssKiB;
    }
    rows.push_back(row);
  }
  return rows;
}

StallResult runStall(const Storage& storage, int printers, int stalledCalls,
                     const RunLimits& limits, int rounds) {
  auto calm = Deployment::service(storage, printers, 1);
  auto stalled = Deployment::service(storage, printers, 1);
  StallResult result;
  result.stalledCalls = stalledCalls;

  // Declared after both services, so it is destroyed before them, and it stays in scope while
  // compare() runs so that the stalled calls are still held under load.
  HeldConnections waiting;
  long threadsBefore = sampleOrEmpty(stalled->serverPid()).threads;
  // From 10 threads, 50 stalled calls must bring the service to 60. A failure only clears held;
  // the comparison still runs.
  result.held =
      waiting.open(stalled->port(), stalledCalls,
                   printRequest(stalled->firstStalledPrinter())) &&
      waitForThreads(stalled->serverPid(), threadsBefore + stalledCalls);
  std::vector<RunRow> rows =
      compare({serverContender(*calm, kService, storage.name, printers,
                               printers, limits),
               serverContender(*stalled, kService, storage.name, printers,
                               printers, limits)},
              rounds);
  result.without = rows[0];
  result.with = rows[1];
  result.ended = calm->failure() + stalled->failure();
  return result;
}

SilentResult runSilentConnections(const Deployment& deployment,
                                  int connections) {
  SilentResult result;
  result.connections = connections;
  // Must settle before any connection opens: it is both the memory baseline and the thread count
  // that the wait below adds to.
  result.before = settledSample(deployment.serverPid());
  HeldConnections silent;
  result.held = silent.open(deployment.port(), connections, "") &&
                waitForThreads(deployment.serverPid(),
                               result.before.threads + connections);
  result.after = settledSample(deployment.serverPid());
  result.ended = deployment.failure();
  return result;
}

// At 100 ticks per second, 20 ticks over 10 seconds mean 2% of one CPU.
long idleTicks(const Deployment& deployment, int seconds) {
  long before = cpuTicksOf({deployment.serverPid()});
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return cpuTicksOf({deployment.serverPid()}) - before;
}

}  // namespace bench
