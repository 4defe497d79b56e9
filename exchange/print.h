// The print operation: hands a receipt to the printer driver of one COM port
// through the exchange files in the driver's working directory, waits for
// the driver's reply and gives back its text. A call may carry an
// idempotency key, which makes its receipt reach the driver at most once:
// every later call with the key gets the outcome of the first. Called on
// connection threads, any number at once.
#ifndef EXCHANGE_PRINT_H_
#define EXCHANGE_PRINT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/driver_exchange.h"

namespace instances {
class InstanceTable;
}  // namespace instances

namespace exchange {

class KeyJournal;

// What every print call works with. The host fills it in at start-up, before
// connections are served, and changes it no more; any number of connection
// threads read it at once.
struct PrintContext {
  // The driver links by COM port, each started (instances::startLinks()).
  instances::InstanceTable* links = nullptr;
  // Where the calls with an idempotency key keep it; thread-safe itself.
  KeyJournal* keyJournal = nullptr;
  // Whether each call's console line shows its receipt ("print:TICKET
  // printer:N") or only its size ("print:<N bytes> printer:N").
  bool receiptsShown = true;
};

// The result text of a key whose print was running when the service ended:
// whether the receipt printed is not known.
constexpr char kMayHavePrinted[] =
    "UNKNOWN: the receipt may have printed; the service stopped before the "
    "driver's reply";

// Runs one exchange for `printer`. `ticket` may be null (no ticket element),
// which counts as the empty text. When the call's turn on the link comes and
// `callerGone` says its client has left, nothing is written (see
// runExchange()). Every outcome, failures included, is the returned text.
// REQUIRES: `context` is filled in.
std::string print(const PrintContext& context, const char* ticket,
                  int32_t printer, const CallerGone& callerGone);

struct KeyedPrint {
  enum class Outcome {
    kResult,        // `result` is the call's result, printed now or before
    kRunning,       // the key's first print still runs: nothing printed
    kOtherRequest,  // the key came first with another receipt or printer
    kNotRecorded,   // the key cannot be recorded: nothing printed
    kJournalFull,   // the journal holds its limit of keys: nothing printed
  };
  Outcome outcome;
  std::string result;
  // Whether the driver got this call's request files (runExchange()'s
  // handedOver).
  // Nothing when the call printed nothing now: a result sent again from the
  // journal, whose record does not say, or a refusal.
  std::optional<bool> receiptHandedOver;
};

// print() for a call with the idempotency `key`, kept in the context's
// journal. The
// first call with the key prints once its key is on the device; a call with
// a key whose print has ended gets that print's result, and one whose print
// was running when the service ended gets kMayHavePrinted, with nothing
// printed. A call that hands nothing to the driver (no such printer, a
// request file not written, a reply still owed, a stop, its client gone
// before its receipt is written: `callerGone`, as for print()) forgets the
// key, so that a retry under it prints. REQUIRES: as print().
KeyedPrint printOnce(const PrintContext& context, const std::string& key,
                     const char* ticket, int32_t printer,
                     const CallerGone& callerGone);

}  // namespace exchange

#endif  // EXCHANGE_PRINT_H_
