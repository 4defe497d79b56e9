#include "bench/load_generator.h"

#include <exception>

#include "tests/support/loopback.h"

namespace bench {
namespace {

using testing_support::Connection;

// Long enough for a driver that answers at once under any load, short enough
// that a lost reply cannot hold a run for long.
constexpr int kReplyTimeoutSeconds = 30;

bool postOnce(int port, const std::string& request) {
  try {
    Connection connection(port, kReplyTimeoutSeconds);
    if (!connection.send(request)) return false;
    std::string reply = connection.receiveAll();
    return reply.compare(0, 13, "HTTP/1.1 200 ") == 0 &&
           reply.find("<result>") != std::string::npos;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

const char kBenchTicket[] = "Bench receipt\\nTotal 1.00";

std::string printRequest(int printer) {
  return testing_support::httpPost(
      testing_support::printEnvelope(kBenchTicket, printer));
}

Round loadServer(int port, const std::vector<int>& printers, int clients,
                 const RunLimits& limits) {
  std::vector<std::string> requests;
  for (int client = 0; client < clients; ++client) {
    requests.push_back(printRequest(printers[client % printers.size()]));
  }
  return measure(clients, limits,
                 [&](int client) { return postOnce(port, requests[client]); });
}

HeldConnections::HeldConnections() = default;
HeldConnections::~HeldConnections() = default;

bool HeldConnections::open(int port, int count, const std::string& request) {
  for (int opened = 0; opened < count; ++opened) {
    try {
      connections_.push_back(std::make_unique<Connection>(port));
    } catch (const std::exception&) {
      return false;
    }
    if (!request.empty() && !connections_.back()->send(request)) return false;
  }
  return true;
}

}  // namespace bench
