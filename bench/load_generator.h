// The load generator: client threads on the loopback interface that each post
// one SOAP print request per connection, as the service speaks, and read the
// reply until the service closes the connection.
#ifndef BENCH_LOAD_GENERATOR_H_
#define BENCH_LOAD_GENERATOR_H_

#include <memory>
#include <string>
#include <vector>

#include "bench/measurement.h"

namespace testing_support {
class Connection;
}

namespace bench {

// The receipt every benchmark request carries.
extern const char kBenchTicket[];

// How the requests of a round are sent.
struct LoadOptions {
  // A CA certificate file: every request goes over TLS, a handshake each,
  // trusting that authority. Empty: plain HTTP.
  std::string authority;
  // Every request carries an Idempotency-Key header of its own, as a client
  // that sends a fresh key with each print does.
  bool keyed = false;
  // Over TLS, each client resumes the session of its previous request, as a
  // client that comes back does; its first request of a round shakes hands
  // in full. False: every request shakes hands in full.
  bool resume = false;
  // Over TLS, the only protocol version the clients offer (such as
  // TLS1_2_VERSION); 0: every version they know, which is TLS 1.3 here.
  int tlsVersion = 0;
  // Over TLS, the key exchange groups the clients support, in OpenSSL's
  // form, the first their key share's; empty: as the system's OpenSSL
  // configuration lists them.
  std::string groups;
};

// Groups in the order that OpenSSL's clients offer them on a system whose
// configuration puts P-384 first (as this development machine's does), and
// in the order that browsers offer them.
extern const char kGroupsP384First[];
extern const char kGroupsX25519First[];

// Runs a round of `clients` threads against 127.0.0.1:`port`; client i
// prints on printers[i % printers.size()]. A request counts as failed when
// it cannot connect or its reply is not a 200 with a result. REQUIRES:
// printers is not empty.
Round loadServer(int port, const std::vector<int>& printers, int clients,
                 const RunLimits& limits, const LoadOptions& options = {});

// Connections opened and left open: silent ones, or ones that have sent a
// print request and wait for its reply. Closed when the object goes.
class HeldConnections final {
 public:
  HeldConnections();
  ~HeldConnections();
  HeldConnections(const HeldConnections&) = delete;
  HeldConnections& operator=(const HeldConnections&) = delete;

  // Opens `count` connections to `port`, from loopback addresses other than
  // 127.0.0.1 and at most 200 from each, each sending `request` (nothing
  // when empty). Returns false when one cannot connect or send; those opened
  // stay.
  bool open(int port, int count, const std::string& request);
  size_t size() const { return connections_.size(); }

 private:
  std::vector<std::unique_ptr<testing_support::Connection>> connections_;
};

// The HTTP request that prints kBenchTicket on `printer`, with the
// Idempotency-Key header `key` unless that is empty.
std::string printRequest(int printer, const std::string& key = "");

}  // namespace bench

#endif  // BENCH_LOAD_GENERATOR_H_
