// What the driver simulator answers to one receipt, chosen by its options.
// Pure; any thread may call it.
#ifndef TOOLS_DRIVER_SIMULATOR_REPLY_PLAN_H_
#define TOOLS_DRIVER_SIMULATOR_REPLY_PLAN_H_

#include <optional>
#include <string>

#include "tools/driver_simulator/simulator_options.h"

namespace simulator {

// The error reply that comes first with --not-ready-for.
constexpr char kNotReadyText[] = "E096: printer not ready\r\n";

struct ReplyPlan {
  std::optional<std::string> output;  // the output file's bytes, if any
  std::optional<std::string> error;   // the error file's bytes, if any
};

// The reply to `receipt`, the `number`th receipt of its port: the configured
// texts, or else an output echoing "OK", the number, a line end and the
// receipt's bytes. Never fails.
ReplyPlan planReply(const SimulatorOptions& options, const std::string& receipt,
                    unsigned number);

}  // namespace simulator

#endif  // TOOLS_DRIVER_SIMULATOR_REPLY_PLAN_H_
