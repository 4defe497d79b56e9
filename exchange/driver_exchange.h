// One exchange with the printer driver of a link, from writing the request
// files to the reply text: the part of a print call that needs the link's
// exchange files and fileEvent to itself.
#ifndef EXCHANGE_DRIVER_EXCHANGE_H_
#define EXCHANGE_DRIVER_EXCHANGE_H_

#include <functional>
#include <string>

#include "instances/driver_instance.h"

namespace exchange {

// True once the client that made a call has gone: it closed or reset its
// connection, and no result can reach it any more.
using CallerGone = std::function<bool()>;

// The result of a call whose client had gone before its receipt was written.
// Nobody reads it.
constexpr char kCallerGoneResult[] = "ERROR: caller gone";

// Writes `receipt` (line-end escapes still in it) and the link's password as
// request files, waits for the driver's reply and returns its text with each
// line end as the escape. Every failure is a result text too: "Bad SR_DATI: ",
// "Bad SR_START: " or "Bad SR_OUT/SR_ERR: " with the path, "ERROR: Vesk not
// ready!" after a time-out, or at once, writing nothing, once an orderly stop
// has begun (instances::exchangesClosed), "ERROR" when the wait fails or no
// reply file exists. An error reply that marks the driver not ready or busy
// makes the call wait again, from then on without a time limit; later calls
// wait within the link's waitTimeout again.
// After a time-out the link owes that reply: no call writes a receipt until
// it has come and been dropped, each waiting for it within its own
// time-out and, when it does not come, ending with "ERROR: Vesk not ready!"
// without writing anything.
// A call whose client has gone by the time it may write (`callerGone`)
// writes nothing: it writes the console line "Vesk1 (N) caller gone, receipt
// not written" and gives kCallerGoneResult, so that a receipt whose cashier
// gave up, and may have sent it again, never prints.
// *handedOver tells whether the driver got the request files whole, so that
// the receipt may have printed; every other outcome handed it nothing.
// REQUIRES: the caller holds the link's exchange turn.
std::string runExchange(instances::DriverInstance& instance,
                        const std::string& receipt,
                        const CallerGone& callerGone, bool* handedOver);

}  // namespace exchange

#endif  // EXCHANGE_DRIVER_EXCHANGE_H_
