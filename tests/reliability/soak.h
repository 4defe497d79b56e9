// A soak of the whole service: several printers, all played by one driver
// simulator that records every receipt in its journal, and several
// concurrent clients per printer, each sending its receipts one after
// another. It checks that every receipt reached its driver exactly once and
// whole, and that every caller got the reply to its own receipt. Used by the
// test suite at a small size and by the soak command at full size.
#ifndef TESTS_RELIABILITY_SOAK_H_
#define TESTS_RELIABILITY_SOAK_H_

#include <string>
#include <vector>

namespace testing_support {

struct SoakSize {
  int printers;
  int clientsPerPrinter;
  int receiptsPerClient;
};

struct SoakReport {
  int sent = 0;      // receipts the clients sent
  int received = 0;  // receipts the driver simulator recorded
  // Receipts that never reached their driver, or whose caller got no reply
  // carrying it.
  int lost = 0;
  // Replies carrying another receipt or another exchange's number, and
  // recorded receipts that were cut, altered, sent to the wrong printer or
  // received more than once.
  int mixedUp = 0;
  std::vector<std::string> problems;  // the first few, described
  double seconds = 0;                 // from the first call to the last reply
};

// Runs the soak in a temporary directory with the built service and driver
// simulator. Failures to start them are reported as problems, with every
// receipt lost.
SoakReport runSoak(const SoakSize& size);

}  // namespace testing_support

#endif  // TESTS_RELIABILITY_SOAK_H_
