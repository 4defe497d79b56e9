// The processes that a benchmark run measures, in directories of their own on
// one storage, all ended and removed with the object: the service with its
// printers' driver simulators, the echo server, or the simulators alone.
// Used by one thread.
#ifndef BENCH_DEPLOYMENT_H_
#define BENCH_DEPLOYMENT_H_

#include <memory>
#include <string>
#include <vector>

#include "bench/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace bench {

// The driver password of every printer the benchmark configures.
extern const char kDriverPassword[];

// The programs that Deployment starts as servers: by default the service and
// the echo server of this build; other builds' (--service, --echo) to measure
// them with this benchmark.
struct ServerPrograms {
  std::vector<std::string> service;  // a binary, or a launcher and its words
  std::string echo;
};

// The programs of this build.
ServerPrograms builtPrograms();

// Makes every later Deployment, and every start-up measured, start
// `programs`. REQUIRES: before the first of them.
void useServerPrograms(const ServerPrograms& programs);

// The programs in use: this build's, or those useServerPrograms() named.
const ServerPrograms& serverPrograms();

// Why the npm soap server cannot run here (no node, or the package not
// installed by scripts/install-npm-clients.sh), or empty when it can.
std::string npmEchoMissing();

// The version of the npm soap package that the npm soap server runs, as its
// package.json gives it; empty when it cannot be read.
std::string npmSoapVersion();

class Deployment final {
 public:
  // The service with `printers` loaded printers on COM ports 1..printers,
  // each with a driver simulator that answers at once, and `stalledPrinters`
  // more on the ports after them whose driver never answers. The service's
  // own directory (configuration, logs) is on `storage` too. With `tls` it
  // speaks HTTPS only, with a certificate and a key of `key` made for the
  // run.
  static std::unique_ptr<Deployment> service(
      const Storage& storage, int printers, int stalledPrinters,
      bool tls = false,
      testing_support::KeyAlgorithm key =
          testing_support::KeyAlgorithm::kRsa2048);
  // The echo server, its current directory on `storage`.
  static std::unique_ptr<Deployment> echo(const Storage& storage);
  // The bare engine (bare_engine.cpp) serving each connection on a thread
  // of its own, its current directory on `storage`.
  static std::unique_ptr<Deployment> threadedBareEngine(const Storage& storage);
  // The npm soap server with the same echo (bench/npm_echo_server.js), its
  // current directory on `storage`. REQUIRES: npmEchoMissing() is empty.
  static std::unique_ptr<Deployment> npmEcho(const Storage& storage);
  // `printers` working directories with their simulators and no server.
  static std::unique_ptr<Deployment> simulatorsOnly(const Storage& storage,
                                                    int printers);
  // All of them throw std::runtime_error when a process does not start.

  ~Deployment();
  Deployment(const Deployment&) = delete;
  Deployment& operator=(const Deployment&) = delete;

  int port() const { return port_; }  // 0 without a server
  // The CA certificate that a TLS client trusts; empty for plain HTTP.
  const std::string& authority() const { return authority_; }
  int serverPid() const;  // 0 without a server
  std::vector<int> simulatorPids() const;
  // The loaded printers' COM ports and working directories, in port order.
  const std::vector<int>& printers() const { return printers_; }
  const std::vector<std::string>& printerDirs() const { return printerDirs_; }
  // The COM port of the first printer that never answers.
  int firstStalledPrinter() const;

  // Empty while every process of the deployment runs; otherwise which one
  // ended, its exit status and the end of its standard error.
  std::string failure() const;

 private:
  explicit Deployment(const Storage& storage);
  void addPrinters(int count);
  // Starts the server and waits for `readyText` on its standard error.
  void startServer(
      const std::vector<std::string>& command,
      const std::vector<std::string>& arguments, const std::string& directory,
      const std::string& readyText = "Socket connection successful");

  testing_support::TempDir root_;
  std::vector<int> printers_;
  std::vector<std::string> printerDirs_;
  std::vector<std::unique_ptr<testing_support::ChildProcess>> simulators_;
  std::unique_ptr<testing_support::ChildProcess> server_;
  int port_ = 0;
  std::string authority_;
};

}  // namespace bench

#endif  // BENCH_DEPLOYMENT_H_
