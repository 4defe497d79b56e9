// The print operation: hands a receipt to the printer driver of one COM port
// through the exchange files in the driver's working directory, waits for
// the driver's reply and gives back its text. Called on connection threads,
// any number at once.
#ifndef EXCHANGE_PRINT_H_
#define EXCHANGE_PRINT_H_

#include <cstdint>
#include <string>

namespace exchange {

// Whether each call's console line shows its receipt ("print:TICKET
// printer:N") or only its size ("print:<N bytes> printer:N"); shown unless
// this is called. REQUIRES: main thread, before connections are served.
void showReceiptsOnConsole(bool show);

// Runs one exchange for `printer`. `ticket` may be null (no ticket element),
// which counts as the empty text. Every outcome, failures included, is the
// returned text. REQUIRES: every link has started (instances::startLink()).
std::string print(const char* ticket, int32_t printer);

}  // namespace exchange

#endif  // EXCHANGE_PRINT_H_
