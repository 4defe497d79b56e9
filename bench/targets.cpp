#include "bench/targets.h"

#include <algorithm>

#include "bench/report.h"

namespace bench {
namespace {

constexpr double kThroughputShare = 0.9;
constexpr double kLatencyFactor = 1.2;
constexpr double kStallLoss = 0.1;
// A client that resumes its TLS session, against the same service plain;
// one whose key share is of P-384 costs the service a HelloRetryRequest and
// the client a second key share.
constexpr double kResumedTlsShare = 0.5;
constexpr double kResumedTlsShareP384First = 0.25;
constexpr double kResumedTlsShareX25519First = 0.4;
// The service's start-up against the bare engine's.
constexpr double kStartupFactorOnePrinter = 1.5;
constexpr double kStartupFactorManyPrinters = 2.0;
// The service and the echo server against the npm soap server.
constexpr double kNpmFactor = 3;
// What an idle connection may hold beyond its one engine context: its
// thread's stack and bookkeeping; over TLS as much again for the state of
// its handshake (OpenSSL's connection and its buffers).
constexpr double kConnectionOverhead = 64 * 1024;
constexpr double kHandshakeOverhead = 64 * 1024;
// An idle connection's memory against one of the bare engine's, which
// copies the whole context with the engine's default tables for each.
constexpr double kIdleMemoryShare = 0.3;
constexpr double kIdleMemoryShareTls = 0.45;

std::string perSecond(double value) { return fixed(value, 0) + " req/s"; }
std::string millis(double value) { return fixed(value, 2) + " ms"; }

// `load`'s requests per second against `base`'s, met at `share` or more.
Target rateTarget(const std::string& name, const LoadResult& load,
                  const LoadResult& base, double share) {
  return {name,
          perSecond(load.requestsPerSecond()) + " / " +
              perSecond(base.requestsPerSecond()),
          load.requestsPerSecond() / std::max(base.requestsPerSecond(), 1e-9),
          share, false};
}

// The row of `system` at `clients` clients among `rows`, or null.
const RunRow* findRow(const std::vector<RunRow>& rows,
                      const std::string& system, int clients) {
  for (const RunRow& row : rows) {
    if (row.system == system && row.clients == clients) return &row;
  }
  return nullptr;
}

// The service at N printers and N clients against what the slower baseline
// allows there: the echo server with as many clients, and the exchange loop
// over as many printers on the same storage.
void addBaselineTargets(const Results& results, const Storage& storage,
                        int printers, std::vector<Target>* targets) {
  const RunRow* service =
      findRun(results, kService, storage.name, printers, printers);
  const RunRow* echo =
      findRun(results, kEcho, storage.name, printers, printers);
  const RunRow* loop =
      findRun(results, kExchangeLoop, storage.name, printers, printers);
  if (service == nullptr || echo == nullptr) return;
  const RunRow* slower = echo;
  if (loop != nullptr &&
      loop->load.requestsPerSecond() < echo->load.requestsPerSecond()) {
    slower = loop;
  }
  std::string where = std::to_string(printers) + " printers, " + storage.name;
  Target faster = rateTarget("service req/s vs min(A, B), " + where,
                             service->load, slower->load, kThroughputShare);
  faster.measured += " (" + slower->system + ")";
  targets->push_back(faster);
  // One client per printer does the HTTP part and the exchange of each
  // request one after the other, so its rate cannot pass the rate of the two
  // parts in sequence, whatever the service does.
  if (loop != nullptr) {
    double sequential =
        1 / (1 / std::max(echo->load.requestsPerSecond(), 1e-9) +
             1 / std::max(loop->load.requestsPerSecond(), 1e-9));
    Target bound{"service req/s vs A and B in sequence, " + where,
                 perSecond(service->load.requestsPerSecond()) + " / " +
                     perSecond(sequential),
                 service->load.requestsPerSecond() / sequential,
                 kThroughputShare, false};
    bound.reference = true;
    targets->push_back(bound);
  }
  targets->push_back({"service p99 vs slower baseline, " + where,
                      millis(service->load.p99Ms) + " / " +
                          millis(slower->load.p99Ms) + " (" + slower->system +
                          ")",
                      service->load.p99Ms / std::max(slower->load.p99Ms, 1e-9),
                      kLatencyFactor, true});
}

void addStallTargets(const StallResult& stall, std::vector<Target>* targets) {
  std::string where = stall.with.storage + ", " +
                      std::to_string(stall.stalledCalls) + " stalled calls" +
                      (stall.held ? "" : " (not all held)");
  targets->push_back(rateTarget("others' req/s with / without stall, " + where,
                                stall.with.load, stall.without.load,
                                1 - kStallLoss));
  targets->push_back(
      {"others' p99 with / without stall, " + where,
       millis(stall.with.load.p99Ms) + " / " + millis(stall.without.load.p99Ms),
       stall.with.load.p99Ms / std::max(stall.without.load.p99Ms, 1e-9),
       1 + kStallLoss, true});
}

const RunRow* findKeyRun(const Results& results, const std::string& system,
                         const std::string& storage, int printers) {
  for (const RunRow& row : results.keyRuns) {
    if (row.system == system && row.storage == storage &&
        row.printers == printers) {
      return &row;
    }
  }
  return nullptr;
}

// Keyed prints against unkeyed ones on the same service. In memory the key's
// flush costs nothing, so what is left is the journal's own work; on disk
// the flush takes what the device takes, which no code of ours can shorten,
// so that row is a reference.
void addKeyTargets(const Results& results, const Storage& storage, int printers,
                   std::vector<Target>* targets) {
  const RunRow* plain = findKeyRun(results, kService, storage.name, printers);
  const RunRow* keyed =
      findKeyRun(results, kServiceKeyed, storage.name, printers);
  if (plain == nullptr || keyed == nullptr) return;
  Target target =
      rateTarget("keyed req/s vs unkeyed, " + std::to_string(printers) +
                     " printers, " + storage.name,
                 keyed->load, plain->load, kThroughputShare);
  target.reference = storage.name == "disk";
  targets->push_back(target);
}

// At `clients` clients: a client that resumes its session, with P-384 or
// X25519 first among its groups, with either key and with TLS 1.2 too,
// against plain HTTP, and an ECDSA key against an RSA
// key, both handshakes in full, which is a reference.
void addTlsTargets(const Results& results, int clients,
                   std::vector<Target>* targets) {
  const std::vector<RunRow>& rows = results.tlsRuns;
  const RunRow* plain = findRow(rows, kService, clients);
  const RunRow* full = findRow(rows, kServiceTls, clients);
  const RunRow* p384First = findRow(rows, kServiceTlsResumedP384First, clients);
  const RunRow* x25519First =
      findRow(rows, kServiceTlsResumedX25519First, clients);
  const RunRow* ecdsa = findRow(rows, kServiceTlsEcdsa, clients);
  const RunRow* ecdsaResumed = findRow(rows, kServiceTlsEcdsaResumed, clients);
  const RunRow* tls12Resumed =
      findRow(rows, kServiceTls12EcdsaResumed, clients);
  std::string where =
      clients == 1 ? "1 client" : std::to_string(clients) + " clients";
  if (plain != nullptr && p384First != nullptr) {
    targets->push_back(
        rateTarget("TLS resumed req/s vs plain, P-384 first, " + where,
                   p384First->load, plain->load, kResumedTlsShareP384First));
  }
  if (plain != nullptr && x25519First != nullptr) {
    targets->push_back(rateTarget(
        "TLS resumed req/s vs plain, X25519 first, " + where, x25519First->load,
        plain->load, kResumedTlsShareX25519First));
  }
  if (plain != nullptr && ecdsaResumed != nullptr) {
    targets->push_back(
        rateTarget("TLS resumed req/s vs plain, ECDSA key, " + where,
                   ecdsaResumed->load, plain->load, kResumedTlsShare));
  }
  if (plain != nullptr && tls12Resumed != nullptr) {
    targets->push_back(
        rateTarget("TLS 1.2 resumed req/s vs plain, ECDSA key, " + where,
                   tls12Resumed->load, plain->load, kResumedTlsShare));
  }
  if (full != nullptr && ecdsa != nullptr) {
    Target target =
        rateTarget("TLS req/s with ECDSA vs RSA, full handshakes, " + where,
                   ecdsa->load, full->load, 1);
    target.reference = true;
    targets->push_back(target);
  }
}

void addNpmTargets(const Results& results, int clients,
                   std::vector<Target>* targets) {
  const RunRow* npm = findRow(results.npmRuns, kNpmEcho, clients);
  if (npm == nullptr) return;
  for (const char* system : {kServiceNoPrinter, kEcho}) {
    const RunRow* row = findRow(results.npmRuns, system, clients);
    if (row == nullptr) continue;
    targets->push_back(rateTarget(std::string(system) +
                                      " req/s vs npm soap echo, " +
                                      std::to_string(clients) + " clients",
                                  row->load, npm->load, kNpmFactor));
  }
}

// What each of the silent connections added to the server's RSS.
double kibPerConnection(const SilentResult& silent) {
  return static_cast<double>(silent.after.rssKiB - silent.before.rssKiB) /
         silent.connections;
}

// Each connection has one engine context, its service object.
void addSilentTarget(const SilentResult& silent, bool tls, size_t contextSize,
                     std::vector<Target>* targets) {
  if (silent.connections == 0) return;
  double perConnection = 1024.0 * kibPerConnection(silent);
  double overhead = kConnectionOverhead + (tls ? kHandshakeOverhead : 0);
  double limit = static_cast<double>(contextSize) + overhead;
  targets->push_back({std::string("RSS per silent connection, ") +
                          (tls ? "TLS" : "plain") + ", vs sizeof(soap) + " +
                          fixed(overhead / 1024, 0) + " KiB",
                      fixed(perConnection / 1024, 1) + " KiB / " +
                          fixed(limit / 1024, 1) + " KiB",
                      perConnection / limit, 1, true});
}

// The service's memory per idle connection, plain and over TLS, against the
// bare engine's, plain.
void addSilentBareTargets(const Results& results,
                          std::vector<Target>* targets) {
  const SilentResult& bare = results.silentBare;
  if (bare.connections == 0) return;
  double bareKib = kibPerConnection(bare);
  for (bool tls : {false, true}) {
    const SilentResult& silent = tls ? results.silentTls : results.silent;
    if (silent.connections == 0) continue;
    double kib = kibPerConnection(silent);
    targets->push_back({std::string("RSS per silent connection, ") +
                            (tls ? "TLS" : "plain") + ", vs the bare engine's",
                        fixed(kib, 1) + " KiB / " + fixed(bareKib, 1) + " KiB",
                        kib / std::max(bareKib, 1e-9),
                        tls ? kIdleMemoryShareTls : kIdleMemoryShare, true});
  }
}

std::string startupFigure(const StartupRow& row) {
  return fixed(row.medianMs, 2) + " [" + fixed(row.minMs, 2) + "-" +
         fixed(row.maxMs, 2) + "] ms";
}

// The service's median start-up with each printer count against the bare
// engine's, with the engine's defaults and, stricter, leaving OpenSSL alone
// as the service does.
void addStartupTargets(const Results& results, std::vector<Target>* targets) {
  for (const char* baseline : {kStartupBare, kStartupBareNoTls}) {
    const StartupRow* bare = findStartup(results.startup, baseline, 0);
    if (bare == nullptr) continue;
    for (const StartupRow& row : results.startup.rows) {
      if (row.system != kStartupService || row.starts == 0) continue;
      Target target{"start-up vs " + std::string(baseline) + ", " +
                        std::to_string(row.printers) +
                        (row.printers == 1 ? " printer" : " printers"),
                    startupFigure(row) + " / " + startupFigure(*bare),
                    row.medianMs / std::max(bare->medianMs, 1e-9),
                    row.printers == 1 ? kStartupFactorOnePrinter
                                      : kStartupFactorManyPrinters,
                    true};
      targets->push_back(target);
    }
  }
}

}  // namespace

std::vector<Target> evaluateTargets(const Settings& settings,
                                    const Results& results) {
  std::vector<Target> targets;
  for (const Storage& storage : settings.storages) {
    for (int printers : settings.printerCounts) {
      addBaselineTargets(results, storage, printers, &targets);
    }
  }
  for (const StallResult& stall : results.stalls) {
    addStallTargets(stall, &targets);
  }
  for (const Storage& storage : settings.storages) {
    for (int printers : {1, settings.printerCounts.back()}) {
      addKeyTargets(results, storage, printers, &targets);
    }
  }
  addTlsTargets(results, 1, &targets);
  addStartupTargets(results, &targets);
  for (int clients : settings.npmClients) {
    addNpmTargets(results, clients, &targets);
  }
  addSilentTarget(results.silent, false, results.contextSize, &targets);
  addSilentTarget(results.silentTls, true, results.contextSize, &targets);
  addSilentBareTargets(results, &targets);
  if (results.idleTicks >= 0) {
    targets.push_back(
        {"idle CPU ticks over " + std::to_string(settings.idleSeconds) + " s",
         std::to_string(results.idleTicks) + " ticks",
         static_cast<double>(results.idleTicks), 0, true});
  }
  return targets;
}

}  // namespace bench
