// How a print call waits for the driver and what it makes of the reply.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

TEST_F(ExchangeTest, ErrorReplyIsPreferredOverOutput) {
  startService({{1}});
  ASSERT_NE(startSimulator(1, {"--output", "printed", "--error", "paper\\n"}),
            nullptr);

  EXPECT_EQ(print("x", 1), "paper\\n");
  EXPECT_EQ(readFile(file(1, "SR_OUT.001")), "printed");
}

TEST_F(ExchangeTest, NotReadyMakesThisAndLaterCallsWaitWithoutLimit) {
  startService({{1, 1000}});
  ChildProcess* simulator = startSimulator(1, {"--not-ready-for", "1500"});
  ASSERT_NE(simulator, nullptr);

  EXPECT_EQ(print("first", 1), "OK 1\\nfirst");
  EXPECT_TRUE(simulator->waitFor(Stream::kOut, "Not ready #1"));

  // The configured time-out no longer applies to this printer.
  ASSERT_NE(startSimulator(1, {"--delay", "1500"}), nullptr);
  EXPECT_EQ(print("second", 1), "OK 1\\nsecond");
  EXPECT_EQ(service().output(Stream::kOut).find("not ready!"),
            std::string::npos)
      << service().output(Stream::kOut);
}

TEST_F(ExchangeTest, TextsWithoutAnErrorMarkerAreReturnedAtOnce) {
  startService({{1, 60000}});
  const struct {
    const char* option;
    const char* text;
  } cases[] = {
      {"--error", "E096 no colon"},
      {"--error", "e096: lower case"},
      {"--error", "E096"},
      {"--error", "E10"},
      {"--output", "E096: in the output"},
  };
  for (const auto& row : cases) {
    ASSERT_NE(startSimulator(1, {row.option, row.text}), nullptr);
    EXPECT_EQ(print("x", 1), row.text) << row.option << " " << row.text;
  }
}

TEST_F(ExchangeTest, ZeroTimeoutReportsTheDriverNotReady) {
  startService({{1, 0}});

  EXPECT_EQ(print("x", 1), "ERROR: Vesk not ready!");
  EXPECT_TRUE(
      service().waitFor(Stream::kOut, serviceText("Vesk1 (1) not ready!\n")))
      << service().output(Stream::kOut);
  // The request stays for the driver.
  EXPECT_EQ(readFile(file(1, "SR_DATI.001")), "x");
  EXPECT_EQ(readFile(file(1, "SR_START.001")), "secret");
}

// The test plays the driver's last step itself: it creates ZADUVUZ.001
// while the call waits, with no readable reply file there.
TEST_F(ExchangeTest, WakeWithoutAReadableReplyIsReported) {
  startService({{1, 60000}});
  ChildProcess* simulator = startSimulator(1, {"--silent"});
  ASSERT_NE(simulator, nullptr);
  const std::string output = file(1, "SR_OUT.001");
  const struct {
    bool outputIsDirectory;
    std::string result;
  } cases[] = {
      {false, "ERROR"},
      {true, "Bad SR_OUT/SR_ERR: " + serviceFile(workingDir(1), "SR_OUT.001")}};

  int receipts = 0;
  for (const auto& row : cases) {
    std::filesystem::remove(file(1, "ZADUVUZ.001"));
    if (row.outputIsDirectory) std::filesystem::create_directory(output);
    Connection call(port());
    call.send(httpPost(printEnvelope("x", 1)));
    // Once the silent simulator has the receipt, the call is in its wait.
    ASSERT_TRUE(simulator->waitFor(
        Stream::kOut, "Receipt #" + std::to_string(++receipts) + ":"));
    writeFile(file(1, "ZADUVUZ.001"), "");

    EXPECT_EQ(resultOf(call.receiveAll()), row.result);
  }
}

TEST_F(ExchangeTest, EndOfTextByteCutsTheReply) {
  startService({{1}});
  ASSERT_NE(startSimulator(1, {"--output", "OK\\n12\\x1a\\nlost"}), nullptr);

  EXPECT_EQ(print("x", 1), "OK\\n12");
}

}  // namespace
}  // namespace testing_support
