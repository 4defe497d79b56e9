#include "tests/support/exchange_fixture.h"

#include <filesystem>

#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"

namespace testing_support {

void ExchangeTest::startService(const std::vector<Link>& links,
                                const std::string& listenerSettings,
                                const std::vector<std::string>& arguments) {
  std::vector<LinkConfig> configs;
  for (const Link& link : links) {
    std::filesystem::create_directory(workingDir(link.comPort));
    configs.push_back(
        {link.comPort, workingDir(link.comPort), "secret", link.waitTimeout});
  }
  // Port 0: the system chooses a free one, which the start line tells, so
  // that no other program can take it between a choice and the bind.
  writeConfig(dir_, multiInstanceConfig(0, configs, listenerSettings));
  service_ = testing_support::startService(dir_, arguments);
  port_ = listeningPort(*service_);
  ASSERT_GT(port_, 0) << "the service does not listen:\n"
                      << service_->output(Stream::kErr)
                      << service_->output(Stream::kOut);
}

void ExchangeTest::restartService() {
  service_->killAtOnce();
  service_->waitExit();
  service_ = testing_support::startService(dir_);
  port_ = listeningPort(*service_);
  ASSERT_GT(port_, 0) << "the service does not listen again:\n"
                      << service_->output(Stream::kErr)
                      << service_->output(Stream::kOut);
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
