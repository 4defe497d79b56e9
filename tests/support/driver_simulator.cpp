#include "tests/support/driver_simulator.h"

namespace testing_support {

const std::vector<std::string>& driverSimulatorCommand() {
  static const std::vector<std::string> command{VARNOLT_SIMULATOR_COMMAND};
  return command;
}

std::vector<std::string> simulatorLink(const std::string& workingDir,
                                       int comPort) {
  return {"--link", workingDir + ":" + std::to_string(comPort)};
}

std::unique_ptr<ChildProcess> startDriverSimulator(
    const std::vector<std::string>& arguments) {
  auto simulator = startCommand(driverSimulatorCommand(), arguments, ".");
  if (!simulator->waitFor(Stream::kOut, "Driver simulator ready")) {
    return nullptr;
  }
  return simulator;
}

}  // namespace testing_support
