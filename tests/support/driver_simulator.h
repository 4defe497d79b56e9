// Starting the real driver simulator for a test, beside the service.
#ifndef TESTS_SUPPORT_DRIVER_SIMULATOR_H_
#define TESTS_SUPPORT_DRIVER_SIMULATOR_H_

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace testing_support {

// The command that starts the driver simulator: its binary, or a launcher
// and the launcher's arguments followed by the binary.
const std::vector<std::string>& driverSimulatorCommand();

// The simulator's "--link" and its value for one working directory and port.
std::vector<std::string> simulatorLink(const std::string& workingDir,
                                       int comPort);

// Starts the simulator with `arguments` and waits for its ready line, after
// which it sees every change in its directories. Returns nullptr when the
// line does not come.
std::unique_ptr<ChildProcess> startDriverSimulator(
    const std::vector<std::string>& arguments);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_DRIVER_SIMULATOR_H_
