#include "bench/load_generator.h"

#include <atomic>
#include <chrono>
#include <exception>

#include "tests/support/loopback.h"
#include "tests/support/tls_client.h"

namespace bench {
namespace {

using testing_support::Connection;

// Long enough for a driver that answers at once under any load, short enough
// that a lost reply cannot hold a run for long.
constexpr int kReplyTimeoutSeconds = 30;

// The npm soap server qualifies the result element with a prefix.
bool isPrintReply(const std::string& reply) {
  return reply.compare(0, 13, "HTTP/1.1 200 ") == 0 &&
         (reply.find("<result>") != std::string::npos ||
          reply.find(":result>") != std::string::npos);
}

// `tls` null: plain HTTP. `session` null: a full handshake.
bool postOnce(int port, const std::string& request,
              const testing_support::TlsClient* tls,
              testing_support::TlsSession* session) {
  try {
    if (tls != nullptr) {
      return isPrintReply(
          tls->roundTrip(port, request, kReplyTimeoutSeconds, session).reply);
    }
    Connection connection(port, kReplyTimeoutSeconds);
    if (!connection.send(request)) return false;
    return isPrintReply(connection.receiveAll());
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

const char kBenchTicket[] = "Bench receipt\\nTotal 1.00";
const char kGroupsP384First[] = "P-384:P-521:P-256:X25519";
const char kGroupsX25519First[] = "X25519:P-256:P-384";

std::string printRequest(int printer, const std::string& key) {
  return testing_support::httpPost(
      testing_support::printEnvelope(kBenchTicket, printer),
      key.empty() ? "" : "Idempotency-Key: \"" + key + "\"\r\n");
}

Round loadServer(int port, const std::vector<int>& printers, int clients,
                 const RunLimits& limits, const LoadOptions& options) {
  std::vector<std::string> requests;
  for (int client = 0; client < clients; ++client) {
    requests.push_back(printRequest(printers[client % printers.size()]));
  }
  // Each client's own, used by its thread alone: OpenSSL fills in parts of
  // a trusted certificate on first use, with no lock.
  std::vector<std::unique_ptr<testing_support::TlsClient>> tls;
  if (!options.authority.empty()) {
    for (int client = 0; client < clients; ++client) {
      tls.push_back(std::make_unique<testing_support::TlsClient>(
          options.authority, options.tlsVersion, options.groups));
    }
  }
  // Keys never repeat within a run, across rounds and services too; the
  // time of the round keeps them apart from those of an earlier run.
  static std::atomic<long> lastKey{0};
  const std::string keyPrefix =
      "bench-" +
      std::to_string(
          std::chrono::system_clock::now().time_since_epoch().count()) +
      "-";
  std::vector<testing_support::TlsSession> sessions(options.resume ? clients
                                                                   : 0);
  return measure(clients, limits, [&](int client) {
    const testing_support::TlsClient* clientTls =
        tls.empty() ? nullptr : tls[client].get();
    testing_support::TlsSession* session =
        options.resume ? &sessions[client] : nullptr;
    if (!options.keyed) {
      return postOnce(port, requests[client], clientTls, session);
    }
    std::string key = keyPrefix + std::to_string(++lastKey);
    return postOnce(port, printRequest(printers[client % printers.size()], key),
                    clientTls, session);
  });
}

HeldConnections::HeldConnections() = default;
HeldConnections::~HeldConnections() = default;

bool HeldConnections::open(int port, int count, const std::string& request) {
  // From several addresses, each under the service's cap on connections
  // from one address.
  constexpr int kPerAddress = 200;
  for (int opened = 0; opened < count; ++opened) {
    try {
      connections_.push_back(std::make_unique<Connection>(
          port, 30, testing_support::clientAddress(opened / kPerAddress)));
    } catch (const std::exception&) {
      return false;
    }
    if (!request.empty() && !connections_.back()->send(request)) return false;
  }
  return true;
}

}  // namespace bench
