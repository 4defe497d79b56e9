// One exchange with the printer driver of a link, from writing the request
// files to the reply text: the part of a print call that needs the link's
// exchange files and fileEvent to itself.
#ifndef EXCHANGE_DRIVER_EXCHANGE_H_
#define EXCHANGE_DRIVER_EXCHANGE_H_

#include <string>

#include "instances/driver_instance.h"

namespace exchange {

// Writes `receipt` (line-end escapes still in it) and the link's password as
// request files, waits for the driver's reply and returns its text with each
// line end as the escape. Every failure is a result text too: "Bad SR_DATI: ",
// "Bad SR_START: " or "Bad SR_OUT/SR_ERR: " with the path, "ERROR: Vesk not
// ready!" after a time-out, or at once, writing nothing, once an orderly stop
// has begun (instances::exchangesClosed), "ERROR" when the wait fails or no
// reply file exists. An error reply that marks the driver not ready or busy
// sets the link's waitTimeout to -1 for good and waits again. REQUIRES: the
// caller holds the link's exchange turn.
std::string runExchange(instances::DriverInstance& instance,
                        const std::string& receipt);

}  // namespace exchange

#endif  // EXCHANGE_DRIVER_EXCHANGE_H_
