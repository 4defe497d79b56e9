// The soak command: runs the soak at the size given and prints its figures.
//   soak [PRINTERS CLIENTS_PER_PRINTER RECEIPTS_PER_CLIENT]   (default 8 8 200)
// Exits with 0 only when no receipt was lost or mixed up.
#include <cstdio>
#include <cstdlib>

#include "tests/reliability/soak.h"

int main(int argc, char** argv) {
  testing_support::SoakSize size{8, 8, 200};
  if (argc == 4) {
    size = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3])};
  } else if (argc != 1) {
    std::fprintf(stderr,
                 "usage: soak [PRINTERS CLIENTS_PER_PRINTER "
                 "RECEIPTS_PER_CLIENT]\n");
    return 2;
  }
  std::printf("soak: %d printers, %d clients each, %d receipts per client\n",
              size.printers, size.clientsPerPrinter, size.receiptsPerClient);
  testing_support::SoakReport report = testing_support::runSoak(size);
  std::printf(
      "sent %d, received %d, lost %d, mixed up %d, in %.1f s (%.0f calls/s)\n",
      report.sent, report.received, report.lost, report.mixedUp, report.seconds,
      report.seconds > 0 ? report.sent / report.seconds : 0.0);
  for (const std::string& problem : report.problems) {
    std::printf("  %s\n", problem.c_str());
  }
  bool whole = report.sent > 0 && report.received == report.sent &&
               report.lost == 0 && report.mixedUp == 0;
  return whole ? 0 : 1;
}
