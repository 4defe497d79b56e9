#include "exchange/print.h"

#include <mutex>

#include "exchange/driver_exchange.h"
#include "instances/exchange_names.h"
#include "instances/link_runtime.h"
#include "instances/shared_state.h"
#include "platform/console_line.h"
#include "platform/fair_turn.h"

namespace exchange {
namespace {

// Written once by the main thread before connections are served.
bool receiptsShown = true;

}  // namespace

void showReceiptsOnConsole(bool show) { receiptsShown = show; }

std::string print(const char* ticket, int32_t printer) {
  std::string receipt = ticket != nullptr ? ticket : "";
  std::string shown = receiptsShown
                          ? receipt
                          : "<" + std::to_string(receipt.size()) + " bytes>";
  platform::writeConsoleLine("print:" + shown +
                             " printer:" + std::to_string(printer));

  instances::DriverInstance* instance = instances::instanceTable.find(printer);
  if (instance == nullptr) return "Bad Com: " + instances::portSuffix(printer);

  // Overlapping calls on one link would write over each other's request files
  // and wake on each other's replies, so they take turns, in arrival order.
  std::lock_guard<platform::FairTurn> turn(instance->runtime->exchangeTurn);
  return runExchange(*instance, receipt);
}

}  // namespace exchange
