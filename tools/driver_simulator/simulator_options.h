// The command line of the driver simulator: which working directories and
// COM ports it plays the driver for, and how it answers.
#ifndef TOOLS_DRIVER_SIMULATOR_SIMULATOR_OPTIONS_H_
#define TOOLS_DRIVER_SIMULATOR_SIMULATOR_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simulator {

struct LinkOption {
  std::string workingDir;
  int32_t comPort;
};

struct SimulatorOptions {
  std::vector<LinkOption> links;
  // What the reply files hold, escapes decoded. Without either, the output
  // echoes the receipt with its running number.
  std::optional<std::string> outputText;
  std::optional<std::string> errorText;
  // When set, every receipt is first answered "not ready", and this many
  // milliseconds later with the reply above.
  std::optional<int> notReadyMs;
  // When set, the delay before the first answer instead of delayMs.
  std::optional<int> firstDelayMs;
  // When set, an error reply file is created first and its text written
  // this many milliseconds later, before it is closed, as a driver that
  // announces its reply before it has finished writing it.
  std::optional<int> writeSlowlyMs;
  int delayMs = 0;          // before each answer
  bool silent = false;      // read receipts but never answer
  std::string journalPath;  // empty: no journal
};

// The usage text printed for --help and after a mistake.
extern const char kUsage[];

// Reads the arguments (without the program name). Throws
// std::invalid_argument naming the mistake for an unknown option, a missing
// or malformed value, or no --link at all.
SimulatorOptions parseOptions(const std::vector<std::string>& arguments);

}  // namespace simulator

#endif  // TOOLS_DRIVER_SIMULATOR_SIMULATOR_OPTIONS_H_
