#include "exchange/print.h"

#include <openssl/sha.h>

#include <mutex>

#include "exchange/driver_exchange.h"
#include "exchange/key_journal.h"
#include "instances/exchange_names.h"
#include "instances/link_runtime.h"
#include "instances/shared_state.h"
#include "platform/console_line.h"
#include "platform/fair_turn.h"

namespace exchange {
namespace {

// Written once by the main thread before connections are served.
bool receiptsShown = true;

std::string receiptOf(const char* ticket) {
  return ticket != nullptr ? ticket : "";
}

void writePrintLine(const std::string& receipt, int32_t printer) {
  std::string shown = receiptsShown
                          ? receipt
                          : "<" + std::to_string(receipt.size()) + " bytes>";
  platform::writeConsoleLine("print:" + shown +
                             " printer:" + std::to_string(printer));
}

std::string printReceipt(const std::string& receipt, int32_t printer) {
  instances::DriverInstance* instance = instances::instanceTable.find(printer);
  if (instance == nullptr) return "Bad Com: " + instances::portSuffix(printer);

  // Overlapping calls on one link would write over each other's request files
  // and wake on each other's replies, so they take turns, in arrival order.
  std::lock_guard<platform::FairTurn> turn(instance->runtime->exchangeTurn);
  return runExchange(*instance, receipt);
}

// The printer and the receipt, which no other request has both of.
RequestDigest digestOf(const std::string& receipt, int32_t printer) {
  std::string request = std::to_string(printer) + '\n' + receipt;
  RequestDigest digest;
  SHA256(reinterpret_cast<const unsigned char*>(request.data()), request.size(),
         digest.data());
  return digest;
}

void writeKeyLine(const std::string& key, const char* what) {
  platform::writeConsoleLine("Idempotency-Key \"" + key + "\": " + what);
}

}  // namespace

void showReceiptsOnConsole(bool show) { receiptsShown = show; }

std::string print(const char* ticket, int32_t printer) {
  std::string receipt = receiptOf(ticket);
  writePrintLine(receipt, printer);
  return printReceipt(receipt, printer);
}

KeyedPrint printOnce(KeyJournal& journal, const std::string& key,
                     const char* ticket, int32_t printer) {
  std::string receipt = receiptOf(ticket);
  writePrintLine(receipt, printer);
  KeyJournal::Claimed claimed = journal.claim(key, digestOf(receipt, printer));
  switch (claimed.claim) {
    case KeyJournal::Claim::kNew:
      break;
    case KeyJournal::Claim::kEnded:
      writeKeyLine(key, "printed before, its result is sent again");
      return {KeyedPrint::Outcome::kResult, claimed.result};
    case KeyJournal::Claim::kInterrupted:
      writeKeyLine(key,
                   "its print was cut short by the service's end, the receipt "
                   "may have printed; not printed again");
      return {KeyedPrint::Outcome::kResult, kMayHavePrinted};
    case KeyJournal::Claim::kRunning:
      writeKeyLine(key, "its print still runs, refused");
      return {KeyedPrint::Outcome::kRunning, ""};
    case KeyJournal::Claim::kOtherRequest:
      writeKeyLine(key, "first sent with another receipt or printer, refused");
      return {KeyedPrint::Outcome::kOtherRequest, ""};
    case KeyJournal::Claim::kNotRecorded:
      writeKeyLine(key, "cannot be recorded in the key journal, refused");
      return {KeyedPrint::Outcome::kNotRecorded, ""};
  }
  std::string result = printReceipt(receipt, printer);
  journal.end(key, result);
  return {KeyedPrint::Outcome::kResult, result};
}

}  // namespace exchange
