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

// The longest part of a ticket that the print line shows. A longer one is
// cut there and followed by its full size, so that a huge receipt neither
// floods the console nor crowds other lines out of its queue.
constexpr std::size_t kShownTicketBytes = 1000;

// The ticket as the print line shows it: whole, cut, or only its size.
std::string shownTicket(const std::string& receipt) {
  if (!receiptsShown) return "<" + std::to_string(receipt.size()) + " bytes>";
  if (receipt.size() <= kShownTicketBytes) return receipt;
  return receipt.substr(0, kShownTicketBytes) + "... (" +
         std::to_string(receipt.size()) + " bytes)";
}

}  // namespace

void showReceiptsOnConsole(bool show) { receiptsShown = show; }

std::string print(const char* ticket, int32_t printer,
                  const CallerGone& callerGone) {
  std::string receipt = ticket != nullptr ? ticket : "";
  platform::writeConsoleLine("print:" + shownTicket(receipt) +
                             " printer:" + std::to_string(printer));

  instances::DriverInstance* instance = instances::instanceTable.find(printer);
  if (instance == nullptr) return "Bad Com: " + instances::portSuffix(printer);

  // Overlapping calls on one link would write over each other's request files
  // and wake on each other's replies, so they take turns, in arrival order.
  std::lock_guard<platform::FairTurn> turn(instance->runtime->exchangeTurn);
  return runExchange(*instance, receipt, callerGone);
}

}  // namespace exchange
