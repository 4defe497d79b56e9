// Print calls on one printer take turns; calls on others do not wait.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

TEST_F(ExchangeTest, ConcurrentCallsOnOnePrinterEachGetTheirOwnReply) {
  startService({{1}});
  // The delay keeps each exchange open long enough for the others to pile up.
  ASSERT_NE(
      startSimulator(1, {"--delay", "20", "--journal", file(1, "journal")}),
      nullptr);

  constexpr int kCallers = 8;
  std::vector<std::string> results(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back(
        [&, i] { results[i] = print("receipt " + std::to_string(i), 1); });
  }
  for (std::thread& caller : callers) caller.join();

  std::set<std::string> numbers;
  for (int i = 0; i < kCallers; ++i) {
    const std::string& result = results[i];
    std::string ending = "\\nreceipt " + std::to_string(i);
    ASSERT_GT(result.size(), ending.size()) << result;
    EXPECT_EQ(result.substr(result.size() - ending.size()), ending) << result;
    EXPECT_EQ(result.rfind("OK ", 0), 0u) << result;
    numbers.insert(result.substr(0, result.size() - ending.size()));
  }
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kCallers));

  std::istringstream journal(readFile(file(1, "journal")));
  int lines = 0;
  for (std::string line; std::getline(journal, line);) ++lines;
  EXPECT_EQ(lines, kCallers);
}

TEST_F(ExchangeTest, CallsOnOtherPrintersDoNotWaitTheirTurn) {
  startService({{1, 60000}, {2}});
  ChildProcess* silent = startSimulator(1, {"--silent"});
  ASSERT_NE(silent, nullptr);
  ASSERT_NE(startSimulator(2), nullptr);

  Connection held(port());
  held.send(httpPost(printEnvelope("held", 1)));
  ASSERT_TRUE(silent->waitFor(Stream::kOut, "Receipt #1"));

  EXPECT_EQ(print("free", 2), "OK 1\\nfree");
}

// Printer 1, whose driver takes 3 s over its first receipt, "slow", sent on
// slow_: once SetUp() returns, later calls on the printer queue behind it.
class CallerTurnTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startService({{1, 30000}}));
    ChildProcess* driver = startSimulator(
        1, {"--first-delay", "3000", "--journal", file(1, "journal")});
    ASSERT_NE(driver, nullptr);
    slow_ = std::make_unique<Connection>(port());
    slow_->send(httpPost(printEnvelope("slow", 1)));
    ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));
  }

  std::unique_ptr<Connection> slow_;
};

// Callers queued behind a slow print give up: one closes its connection, one
// resets it. When their turns come, their receipts are not written, so a
// cashier who sends the receipt again gets it printed once.
TEST_F(CallerTurnTest, ReceiptOfACallerWhoLeftIsNotWritten) {
  {
    Connection closing(port());
    Connection resetting(port());
    closing.send(httpPost(printEnvelope("closed", 1)));
    resetting.send(httpPost(printEnvelope("reset", 1)));
    // Both are queued once their print lines are out.
    ASSERT_TRUE(service().waitFor(Stream::kOut,
                                  serviceText("print:closed printer:1\n")));
    ASSERT_TRUE(service().waitFor(Stream::kOut,
                                  serviceText("print:reset printer:1\n")));
    resetting.abort();
  }
  EXPECT_EQ(resultOf(slow_->receiveAll()), "OK 1\\nslow");
  EXPECT_EQ(print("again", 1), "OK 2\\nagain");

  EXPECT_EQ(readFile(file(1, "journal")), "001 #1 slow\n001 #2 again\n");
  EXPECT_TRUE(service().waitForCount(
      Stream::kOut, serviceText("Vesk1 (1) caller gone, receipt not written\n"),
      2));
}

// Callers queued behind a slow print that shut their sending side after the
// request, over HTTP/1.1 and HTTP/1.0, are still there: their receipts print
// and their replies come, after an interim reply for HTTP/1.1.
TEST_F(CallerTurnTest, ReceiptOfAHalfClosedCallerIsPrinted) {
  std::string http10 = httpPost(printEnvelope("half 1.0", 1));
  http10.replace(http10.find("HTTP/1.1"), 8, "HTTP/1.0");
  Connection halfClosed11(port());
  halfClosed11.send(httpPost(printEnvelope("half 1.1", 1)));
  ASSERT_TRUE(service().waitFor(Stream::kOut,
                                serviceText("print:half 1.1 printer:1\n")));
  Connection halfClosed10(port());
  halfClosed10.send(http10);
  ASSERT_TRUE(service().waitFor(Stream::kOut,
                                serviceText("print:half 1.0 printer:1\n")));
  halfClosed11.shutdownSending();
  halfClosed10.shutdownSending();

  EXPECT_EQ(resultOf(slow_->receiveAll()), "OK 1\\nslow");
  std::string reply11 = halfClosed11.receiveAll();
  EXPECT_EQ(
      reply11.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u)
      << reply11;
  EXPECT_EQ(resultOf(reply11), "OK 2\\nhalf 1.1");
  std::string reply10 = halfClosed10.receiveAll();
  EXPECT_EQ(reply10.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply10;
  EXPECT_EQ(resultOf(reply10), "OK 3\\nhalf 1.0");
  EXPECT_EQ(readFile(file(1, "journal")),
            "001 #1 slow\n001 #2 half 1.1\n001 #3 half 1.0\n");
}

}  // namespace
}  // namespace testing_support
