#include "exchange/print.h"

#include <mutex>

#include "exchange/driver_exchange.h"
#include "exchange/key_journal.h"
#include "exchange/key_records.h"
#include "instances/exchange_names.h"
#include "instances/instance_table.h"
#include "instances/link_runtime.h"
#include "platform/console_line.h"
#include "platform/fair_turn.h"

namespace exchange {
namespace {

// The longest part of a ticket that the print line shows. A longer one is
// cut there and followed by its full size, so that a huge receipt neither
// floods the console nor crowds other lines out of its queue.
constexpr std::size_t kShownTicketBytes = 1000;

// The ticket as the print line shows it: whole, cut, or only its size.
std::string shownTicket(const std::string& receipt, bool receiptsShown) {
  if (!receiptsShown) return "<" + std::to_string(receipt.size()) + " bytes>";
  if (receipt.size() <= kShownTicketBytes) return receipt;
  return receipt.substr(0, kShownTicketBytes) + "... (" +
         std::to_string(receipt.size()) + " bytes)";
}

std::string receiptOf(const char* ticket) {
  return ticket != nullptr ? ticket : "";
}

void writePrintLine(const PrintContext& context, const std::string& receipt,
                    int32_t printer) {
  platform::writeConsoleLine(
      "print:" + shownTicket(receipt, context.receiptsShown) +
      " printer:" + std::to_string(printer));
}

// *handedOver as runExchange() says; false for a printer with no link.
std::string printReceipt(const PrintContext& context,
                         const std::string& receipt, int32_t printer,
                         const CallerGone& callerGone, bool* handedOver) {
  *handedOver = false;
  instances::DriverInstance* instance = context.links->find(printer);
  if (instance == nullptr) return "Bad Com: " + instances::portSuffix(printer);

  // Overlapping calls on one link would write over each other's request files
  // and wake on each other's replies, so they take turns, in arrival order.
  std::lock_guard<platform::FairTurn> turn(instance->runtime->exchangeTurn);
  return runExchange(*instance, receipt, callerGone, handedOver);
}

void writeKeyLine(const std::string& key, const char* what) {
  platform::writeConsoleLine("Idempotency-Key \"" + key + "\": " + what);
}

}  // namespace

std::string print(const PrintContext& context, const char* ticket,
                  int32_t printer, const CallerGone& callerGone) {
  std::string receipt = receiptOf(ticket);
  writePrintLine(context, receipt, printer);
  bool handedOver = false;
  return printReceipt(context, receipt, printer, callerGone, &handedOver);
}

KeyedPrint printOnce(const PrintContext& context, const std::string& key,
                     const char* ticket, int32_t printer,
                     const CallerGone& callerGone) {
  std::string receipt = receiptOf(ticket);
  writePrintLine(context, receipt, printer);
  KeyJournal& journal = *context.keyJournal;
  KeyJournal::Claimed claimed =
      journal.claim(key, requestDigest(receipt, printer));
  switch (claimed.claim) {
    case KeyJournal::Claim::kNew:
      break;
    case KeyJournal::Claim::kEnded:
      writeKeyLine(key, "printed before, its result is sent again");
      return {KeyedPrint::Outcome::kResult, claimed.result, std::nullopt};
    case KeyJournal::Claim::kInterrupted:
      writeKeyLine(key,
                   "its print was cut short by the service's end, the receipt "
                   "may have printed; not printed again");
      return {KeyedPrint::Outcome::kResult, kMayHavePrinted, std::nullopt};
    case KeyJournal::Claim::kRunning:
      writeKeyLine(key, "its print still runs, refused");
      return {KeyedPrint::Outcome::kRunning, "", std::nullopt};
    case KeyJournal::Claim::kOtherRequest:
      writeKeyLine(key, "first sent with another receipt or printer, refused");
      return {KeyedPrint::Outcome::kOtherRequest, "", std::nullopt};
    case KeyJournal::Claim::kNotRecorded:
      writeKeyLine(key, "cannot be recorded in the key journal, refused");
      return {KeyedPrint::Outcome::kNotRecorded, "", std::nullopt};
    case KeyJournal::Claim::kFull:
      writeKeyLine(key, "the key journal is full, refused");
      return {KeyedPrint::Outcome::kJournalFull, "", std::nullopt};
  }
  // Only a receipt that reached the driver keeps its key: after any other
  // outcome (no such printer, a request file not written, a reply still
  // owed, a stop, the caller gone) a retry under the key must print, and
  // calls that print nothing must not fill the journal.
  bool handedOver = false;
  std::string result =
      printReceipt(context, receipt, printer, callerGone, &handedOver);
  if (handedOver) {
    journal.end(key, result);
  } else {
    journal.release(key);
  }
  return {KeyedPrint::Outcome::kResult, result, handedOver};
}

}  // namespace exchange
