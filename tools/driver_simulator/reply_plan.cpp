#include "tools/driver_simulator/reply_plan.h"

namespace simulator {

ReplyPlan planReply(const SimulatorOptions& options, const std::string& receipt,
                    unsigned number) {
  ReplyPlan plan;
  plan.error = options.errorText;
  if (options.outputText) {
    plan.output = options.outputText;
  } else if (!options.errorText) {
    plan.output = "OK " + std::to_string(number) + "\r\n" + receipt;
  }
  return plan;
}

}  // namespace simulator
