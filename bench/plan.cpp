#include "bench/plan.h"

#include <openssl/ssl.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "bench/exchange_loop.h"
#include "bench/soap_context_size.h"

namespace bench {
namespace {

void progress(const std::string& what) {
  std::fprintf(stderr, "varnolt_bench: %s\n", what.c_str());
}

std::string runName(const RunRow& row) {
  return row.system + ", " + row.storage + ", " + std::to_string(row.printers) +
         " printers, " + std::to_string(row.clients) + " clients: " +
         std::to_string(static_cast<long>(row.load.requestsPerSecond())) +
         " req/s";
}

// Runs `step`; a failure to start a process is noted and the plan goes on.
template <typename Step>
void attempt(Results* results, const std::string& what, Step step) {
  try {
    step();
  } catch (const std::exception& failure) {
    results->problems.push_back(what + ": " + failure.what());
    progress(results->problems.back());
  }
}

// Runs the contenders' interleaved rounds and adds their rows to `rows`,
// each told as it is added.
void compareInto(const std::vector<Contender>& contenders, int rounds,
                 std::vector<RunRow>* rows) {
  for (RunRow& row : compare(contenders, rounds)) {
    progress(runName(row));
    rows->push_back(std::move(row));
  }
}

// Notes a process of `deployment` that has ended on its own.
void noteEnded(const std::string& what, const Deployment& deployment,
               Results* results) {
  std::string failure = deployment.failure();
  if (!failure.empty()) {
    results->problems.push_back(what + ": " + failure);
    progress(results->problems.back());
  }
}

// The service, the echo server and the exchange loop with `printers`
// printers on one storage, at N and at clientFactor x N clients.
void compareAtScale(const Settings& settings, const Storage& storage,
                    int printers, bool withIdle, Results* results) {
  std::unique_ptr<Deployment> service;
  std::unique_ptr<Deployment> echo;
  std::unique_ptr<Deployment> drivers;
  std::unique_ptr<ExchangeLoop> loop;
  std::vector<Contender> contenders;
  if (settings.runs("exchange")) {
    drivers = Deployment::simulatorsOnly(storage, printers);
    loop = std::make_unique<ExchangeLoop>(*drivers);
    contenders.push_back(
        exchangeLoopContender(*loop, *drivers, storage.name, settings.limits));
  }
  if (settings.runs("service")) {
    service = Deployment::service(storage, printers, 0);
  }
  if (settings.runs("echo")) echo = Deployment::echo(storage);
  for (int clients : {printers, settings.clientFactor * printers}) {
    if (service) {
      contenders.push_back(serverContender(*service, kService, storage.name,
                                           printers, clients, settings.limits));
    }
    if (echo) {
      contenders.push_back(serverContender(*echo, kEcho, storage.name, printers,
                                           clients, settings.limits));
    }
  }
  compareInto(contenders, settings.rounds, &results->runs);
  for (const Deployment* deployment :
       {service.get(), echo.get(), drivers.get()}) {
    if (deployment != nullptr) {
      noteEnded(std::to_string(printers) + " printers on " + storage.name,
                *deployment, results);
    }
  }
  if (withIdle && service) {
    progress("idle service for " + std::to_string(settings.idleSeconds) + " s");
    results->idleTicks = idleTicks(*service, settings.idleSeconds);
  }
}

// The service plain and over TLS, side by side with one printer per client,
// at 1 and at kTlsClients clients: a handshake per request is the cost, in
// full and resumed, with an RSA key and with an ECDSA key, and resumed by
// clients of TLS 1.2, whose resumption skips the key exchange as well. With
// the RSA key, clients resume with P-384 first among their groups and with
// X25519 first; the others offer the groups that the system's configuration
// lists.
void compareTls(const Settings& settings, const Storage& storage,
                Results* results) {
  const int printers = settings.tlsClients;
  auto plain = Deployment::service(storage, printers, 0);
  auto tls = Deployment::service(storage, printers, 0, true);
  auto ecdsa = Deployment::service(storage, printers, 0, true,
                                   testing_support::KeyAlgorithm::kEcdsaP256);
  std::vector<Contender> contenders;
  for (int clients : {1, settings.tlsClients}) {
    contenders.push_back(serverContender(*plain, kService, storage.name,
                                         printers, clients, settings.limits));
    contenders.push_back(serverContender(*tls, kServiceTls, storage.name,
                                         printers, clients, settings.limits));
    for (const auto& [system, groups] :
         {std::pair{kServiceTlsResumedP384First, kGroupsP384First},
          std::pair{kServiceTlsResumedX25519First, kGroupsX25519First}}) {
      LoadOptions resumed;
      resumed.resume = true;
      resumed.groups = groups;
      contenders.push_back(serverContender(*tls, system, storage.name, printers,
                                           clients, settings.limits, resumed));
    }
    contenders.push_back(serverContender(*ecdsa, kServiceTlsEcdsa, storage.name,
                                         printers, clients, settings.limits));
    LoadOptions resumed;
    resumed.resume = true;
    contenders.push_back(serverContender(*ecdsa, kServiceTlsEcdsaResumed,
                                         storage.name, printers, clients,
                                         settings.limits, resumed));
    resumed.tlsVersion = TLS1_2_VERSION;
    contenders.push_back(serverContender(*ecdsa, kServiceTls12EcdsaResumed,
                                         storage.name, printers, clients,
                                         settings.limits, resumed));
  }
  compareInto(contenders, settings.rounds, &results->tlsRuns);
  noteEnded("plain service beside TLS", *plain, results);
  noteEnded("TLS service", *tls, results);
  noteEnded("TLS service with an ECDSA key", *ecdsa, results);
}

// One service's prints without and with an idempotency key, side by side,
// at one printer and one client (each print's flush of its key adds to its
// latency) and at the largest printer count with a client per printer (the
// flushes of several printers overlap).
void compareKeys(const Settings& settings, const Storage& storage,
                 Results* results) {
  const int largest = settings.printerCounts.back();
  for (int printers : {1, largest}) {
    auto service = Deployment::service(storage, printers, 0);
    std::vector<Contender> contenders;
    for (bool keyed : {false, true}) {
      LoadOptions options;
      options.keyed = keyed;
      contenders.push_back(serverContender(
          *service, keyed ? kServiceKeyed : kService, storage.name, printers,
          printers, settings.limits, options));
    }
    compareInto(contenders, settings.rounds, &results->keyRuns);
    noteEnded("keyed prints on " + storage.name, *service, results);
  }
}

// The service and the echo server against the npm soap server with the same
// echo, at each of settings.npmClients: the service answers a print for a
// printer that is not configured ("Bad Com: 001"), with no exchange, so
// that all three do only the HTTP and SOAP part of a call.
void compareNpm(const Settings& settings, const Storage& storage,
                Results* results) {
  std::string missing = npmEchoMissing();
  if (!missing.empty()) {
    results->skipped.push_back("the npm soap server: " + missing);
    progress(results->skipped.back());
    return;
  }
  results->npmSoapVersion = npmSoapVersion();
  auto npm = Deployment::npmEcho(storage);
  auto echo = Deployment::echo(storage);
  auto service = Deployment::service(storage, 0, 0);
  std::vector<Contender> contenders;
  for (int clients : settings.npmClients) {
    contenders.push_back(serverContender(*npm, kNpmEcho, storage.name, 0,
                                         clients, settings.limits));
    contenders.push_back(serverContender(*echo, kEcho, storage.name, 0, clients,
                                         settings.limits));
    contenders.push_back(serverContender(*service, kServiceNoPrinter,
                                         storage.name, 0, clients,
                                         settings.limits));
  }
  compareInto(contenders, settings.rounds, &results->npmRuns);
  noteEnded("npm soap server", *npm, results);
  noteEnded("echo server beside npm soap", *echo, results);
  noteEnded("service beside npm soap", *service, results);
}

}  // namespace

Results runBenchmark(const Settings& settings) {
  Results results;
  results.contextSize = soapContextSize();
  const int largest = settings.printerCounts.back();
  if (settings.runs("startup")) {
    attempt(&results, "start-up", [&] {
      results.startup = measureStartups(settings, settings.startupRounds);
      if (!results.startup.failure.empty()) {
        throw std::runtime_error(results.startup.failure);
      }
      progress("start-up measured");
    });
  }
  for (const Storage& storage : settings.storages) {
    for (int printers : settings.printerCounts) {
      attempt(&results,
              std::to_string(printers) + " printers on " + storage.name, [&] {
                compareAtScale(settings, storage, printers,
                               settings.runs("service") &&
                                   storage.name == "disk" &&
                                   printers == largest,
                               &results);
              });
    }
    if (!settings.runs("stall")) continue;
    attempt(&results, "stalled printer on " + storage.name, [&] {
      results.stalls.push_back(runStall(storage, largest, settings.stalledCalls,
                                        settings.limits, settings.rounds));
      if (!results.stalls.back().ended.empty()) {
        throw std::runtime_error(results.stalls.back().ended);
      }
      progress("stall on " + storage.name + ": " +
               runName(results.stalls.back().without) + " without, " +
               runName(results.stalls.back().with) + " with");
    });
  }
  if (settings.runs("keys")) {
    for (const Storage& storage : settings.storages) {
      attempt(&results, "keyed prints on " + storage.name,
              [&] { compareKeys(settings, storage, &results); });
    }
  }
  if (settings.runs("npm")) {
    attempt(&results, "npm soap against the service",
            [&] { compareNpm(settings, settings.storages.front(), &results); });
  }
  if (settings.runs("tls")) {
    attempt(&results, "TLS against plain",
            [&] { compareTls(settings, settings.storages.front(), &results); });
  }
  if (!settings.runs("silent")) return results;
  const Storage& storage = settings.storages.front();
  const struct {
    const char* what;
    SilentResult* result;
    std::function<std::unique_ptr<Deployment>()> deploy;
  } silentRuns[] = {
      {"silent connections", &results.silent,
       [&] { return Deployment::service(storage, 1, 0); }},
      {"silent TLS connections", &results.silentTls,
       [&] { return Deployment::service(storage, 1, 0, true); }},
      {"silent connections to the bare engine", &results.silentBare,
       [&] { return Deployment::threadedBareEngine(storage); }}};
  for (const auto& run : silentRuns) {
    attempt(&results, run.what, [&] {
      *run.result =
          runSilentConnections(*run.deploy(), settings.silentConnections);
      if (!run.result->ended.empty()) {
        throw std::runtime_error(run.result->ended);
      }
      progress(std::to_string(run.result->connections) + " " + run.what +
               " held");
    });
  }
  return results;
}

const RunRow* findRun(const Results& results, const std::string& system,
                      const std::string& storage, int printers, int clients) {
  for (const RunRow& row : results.runs) {
    if (row.system == system && row.storage == storage &&
        row.printers == printers && row.clients == clients) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace bench
