// A reply that comes after its caller was told the driver is not ready
// belongs to nobody: the next call on the printer waits for it and drops it
// before handing over its own receipt.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

constexpr char kNotReady[] = "ERROR: Vesk not ready!";

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// With a time-out of 2000 ms the driver's late answers come 3000 ms after
// the receipt: after its caller gave up, within the next caller's wait. The
// margins of a second each way hold on a loaded machine under the
// sanitizers.
TEST_F(ExchangeTest, LateReplyNeverReachesAnotherCaller) {
  constexpr int kTimeoutMs = 2000;
  const struct {
    const char* what;
    std::vector<std::string> driverOptions;
    std::vector<std::string> results;     // of "first", "second", "third"
    std::vector<std::string> handedOver;  // the receipts the driver got
    int discarded;                        // "late reply discarded" lines
  } cases[] = {
      {"driver late once",
       {"--first-delay", "3000"},
       {kNotReady, "OK 2\\nsecond", "OK 3\\nthird"},
       {"first", "second", "third"},
       1},
      // The marker is no answer: the driver answers again afterwards.
      {"driver late once, not ready first",
       {"--first-delay", "3000", "--not-ready-for", "300"},
       {kNotReady, "OK 2\\nsecond", "OK 3\\nthird"},
       {"first", "second", "third"},
       1},
      // Each call drops the last one's reply and then runs out of time
      // itself; every receipt reaches the driver once, none is overwritten.
      {"driver late every time",
       {"--delay", "3000"},
       {kNotReady, kNotReady, kNotReady},
       {"first", "second", "third"},
       2},
      // The owed reply never comes: every call waits for it in vain and
      // hands nothing over.
      {"driver that lost the exchange",
       {"--silent"},
       {kNotReady, kNotReady, kNotReady},
       {"first"},
       0},
  };
  std::vector<Link> links;
  for (int printer = 1; printer <= 4; ++printer) {
    links.push_back({printer, kTimeoutMs});
  }
  startService(links);
  TempDir journals;

  int printer = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    ++printer;
    const std::string journal = journals.file(std::to_string(printer));
    std::vector<std::string> options = row.driverOptions;
    options.insert(options.end(), {"--journal", journal});
    ASSERT_NE(startSimulator(printer, options), nullptr);

    const char* tickets[] = {"first", "second", "third"};
    for (int call = 0; call < 3; ++call) {
      EXPECT_EQ(print(tickets[call], printer), row.results[call])
          << tickets[call];
    }

    std::string suffix = "00" + std::to_string(printer);
    std::string handedOver;
    for (std::size_t number = 1; number <= row.handedOver.size(); ++number) {
      handedOver += suffix + " #" + std::to_string(number) + " " +
                    row.handedOver[number - 1] + "\n";
    }
    EXPECT_EQ(readFile(journal), handedOver);
    // Each line is written before its call's reply goes out.
    std::string notReadyLine =
        serviceText("Vesk1 (" + std::to_string(printer) + ") not ready!\n");
    int notReadyCalls = 0;
    for (const std::string& result : row.results) {
      notReadyCalls += result == kNotReady ? 1 : 0;
    }
    ASSERT_TRUE(
        service().waitForCount(Stream::kOut, notReadyLine, notReadyCalls));
    EXPECT_EQ(occurrences(service().output(Stream::kOut),
                          serviceText("Vesk1 (" + std::to_string(printer) +
                                      ") late reply discarded\n")),
              row.discarded);
  }
}

// Callers A to F queue on one printer whose driver answers its first
// receipt only after two and a half time-outs and the others after half a
// time-out (2000, 5000 and 1000 ms, twice the figures of a till that showed
// the fault, for margins of a second each way). The first two callers run
// out of time, the second without writing anything: the link writes no
// receipt until the first one's reply has come, however late, and every
// caller after that gets the reply to its own receipt. Callers sent one
// after another may still take their turns in another order, so the test
// holds each result against the receipt the driver numbered.
TEST_F(ExchangeTest, VeryLateReplyHoldsTheQueueUntilItComes) {
  startService({{1, 2000}});
  const std::string journal = file(1, "journal");
  ASSERT_NE(startSimulator(1, {"--first-delay", "5000", "--delay", "1000",
                               "--journal", journal}),
            nullptr);

  const std::vector<std::string> callers = {"A", "B", "C", "D", "E", "F"};
  std::vector<std::unique_ptr<Connection>> calls;
  for (const std::string& caller : callers) {
    calls.push_back(std::make_unique<Connection>(port(), 60));
    ASSERT_TRUE(calls.back()->send(httpPost(printEnvelope(caller, 1))));
    ASSERT_TRUE(service().waitFor(
        Stream::kOut, serviceText("print:" + caller + " printer:1\n")));
  }
  // The receipt the driver took as number N, from its journal.
  std::map<int, std::string> taken;
  std::vector<std::string> notReady;
  std::map<int, std::string> answered;  // the number each reply names
  for (std::size_t i = 0; i < callers.size(); ++i) {
    std::string result = resultOf(calls[i]->receiveAll());
    if (result == kNotReady) {
      notReady.push_back(callers[i]);
      continue;
    }
    // "OK N\nTICKET": the reply to the caller's own receipt.
    EXPECT_EQ(result.substr(0, 3), "OK ") << callers[i] << ": " << result;
    std::size_t escape = result.find("\\n");
    ASSERT_NE(escape, std::string::npos) << callers[i] << ": " << result;
    EXPECT_EQ(result.substr(escape + 2), callers[i]) << result;
    answered[std::stoi(result.substr(3, escape - 3))] = callers[i];
  }
  std::istringstream lines(readFile(journal));
  for (std::string line; std::getline(lines, line);) {
    // "001 #N TICKET"
    std::size_t space = line.find(' ', 5);
    taken[std::stoi(line.substr(5, space - 5))] = line.substr(space + 1);
  }

  ASSERT_EQ(notReady.size(), 2u);
  // The first receipt is the one answered too late; the second caller
  // wrote none.
  ASSERT_EQ(taken.size(), 5u);
  EXPECT_TRUE(taken[1] == notReady[0] || taken[1] == notReady[1]) << taken[1];
  for (const auto& [number, caller] : answered) {
    EXPECT_EQ(taken[number], caller) << "receipt #" << number;
  }
  EXPECT_EQ(answered.size(), 4u);
}

}  // namespace
}  // namespace testing_support
