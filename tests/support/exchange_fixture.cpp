#include "tests/support/exchange_fixture.h"

#include <filesystem>

#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"

namespace testing_support {

void ExchangeTest::startService(const std::vector<Link>& links,
                                const std::string& listenerSettings) {
  std::vector<LinkConfig> configs;
  for (const Link& link : links) {
    std::filesystem::create_directory(workingDir(link.comPort));
    configs.push_back(
        {link.comPort, workingDir(link.comPort), "secret", link.waitTimeout});
  }
  port_ = freePort();
  writeConfig(dir_, multiInstanceConfig(port_, configs, listenerSettings));
  service_ = startListeningService(dir_);
  ASSERT_NE(service_, nullptr) << "the service does not listen";
}

void ExchangeTest::restartService() {
  service_->killAtOnce();
  service_->waitExit();
  service_ = startListeningService(dir_);
  ASSERT_NE(service_, nullptr) << "the service does not listen again";
}

std::string ExchangeTest::workingDir(int comPort) const {
  // Not "com1": that names a serial port on Windows.
  return dir_.file("printer" + std::to_string(comPort));
}

std::string ExchangeTest::file(int comPort, const std::string& name) const {
  return workingDir(comPort) + "/" + name;
}

ChildProcess* ExchangeTest::startSimulator(
    int comPort, const std::vector<std::string>& options) {
  std::vector<std::string> arguments =
      simulatorLink(workingDir(comPort), comPort);
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::unique_ptr<ChildProcess>& simulator = simulators_[comPort];
  simulator.reset();
  simulator = startDriverSimulator(arguments);
  return simulator.get();
}

std::string ExchangeTest::print(const std::string& ticketXml, int printer) {
  return resultOf(
      roundTrip(port_, httpPost(printEnvelope(ticketXml, printer))));
}

}  // namespace testing_support
