// The real service with driver links whose working directories are
// subdirectories of the test's directory, each served by a real driver
// simulator when the test starts one, and print calls over loopback.
#ifndef TESTS_SUPPORT_EXCHANGE_FIXTURE_H_
#define TESTS_SUPPORT_EXCHANGE_FIXTURE_H_

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/service.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class ExchangeTest : public ::testing::Test {
 protected:
  struct Link {
    int comPort;
    int waitTimeout = 10000;
  };

  // Writes the configuration of `links`, with `listenerSettings` after the
  // server port (multiInstanceConfig()), and starts the service with
  // `arguments`; fails the test when it does not listen.
  void startService(const std::vector<Link>& links,
                    const std::string& listenerSettings = "",
                    const std::vector<std::string>& arguments = {});

  // Ends the service at once, as a crash would, and starts it again in the
  // same directory with the same configuration, on the port the system
  // chooses then; fails the test when it does not listen again.
  void restartService();

  // The working directory of `comPort`, and a file in it.
  std::string workingDir(int comPort) const;
  std::string file(int comPort, const std::string& name) const;

  // Starts a simulator for `comPort` with `options`, ending one started
  // before for that port. Returns nullptr when it does not get ready.
  ChildProcess* startSimulator(int comPort,
                               const std::vector<std::string>& options = {});

  // A print call whose ticket element holds `ticketXml` as it stands.
  // Returns the text of the reply's result, entities left as they are.
  std::string print(const std::string& ticketXml, int printer);

  ChildProcess& service() { return *service_; }
  int port() const { return port_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> service_;
  std::map<int, std::unique_ptr<ChildProcess>> simulators_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_EXCHANGE_FIXTURE_H_
