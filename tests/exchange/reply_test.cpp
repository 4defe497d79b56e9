// How a print call waits for the driver and what it makes of the reply.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The marker lifts the limit of its own exchange only. A driver that then
// takes a receipt and answers only much later (as one that was restarted
// and lost it) holds the printer no longer than the time-out of each call.
TEST_F(ExchangeTest, NotReadyMakesOnlyItsOwnCallWaitWithoutLimit) {
  startService({{1, 2000}});
  const std::string journal = file(1, "journal");
  ChildProcess* driver =
      startSimulator(1, {"--not-ready-for", "3000", "--journal", journal});
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(print("first", 1), "OK 1\\nfirst");
  EXPECT_TRUE(driver->waitFor(Stream::kOut, "Not ready #1"));

  // Its answer comes 3 s after its receipt, after the caller's time-out, and
  // after the next caller has waited for it in vain, writing nothing.
  driver = startSimulator(1, {"--first-delay", "5000", "--journal", journal});
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(print("second", 1), "ERROR: Vesk not ready!");
  EXPECT_EQ(print("third", 1), "ERROR: Vesk not ready!");
  EXPECT_TRUE(service().waitFor(
      Stream::kOut, serviceText("Vesk1 (1) still owes the reply to an earlier "
                                "receipt (ZADUVUZ.001 or SR_ERR.001), receipt "
                                "not written\n")));

  // Once it has come the printer serves again; the late reply reaches
  // nobody.
  ASSERT_TRUE(driver->waitFor(Stream::kOut, "Answered #1"));
  EXPECT_EQ(print("fourth", 1), "OK 2\\nfourth");
  EXPECT_EQ(readFile(journal), "001 #1 first\n001 #1 second\n001 #2 fourth\n");
  EXPECT_TRUE(service().waitFor(
      Stream::kOut, serviceText("Vesk1 (1) late reply discarded\n")));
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

// XML 1.0 has no place for C0 controls but tab, LF and CR, not even as
// character references, so a reply holding one would be refused whole by
// every client's parser although the receipt printed.
TEST_F(ExchangeTest, ControlCharactersOfAReplyBecomeQuestionMarks) {
  startService({{1}});
  ASSERT_NE(startSimulator(1, {"--output", "\\x1b[1mOK\\x07 \\x00end"}),
            nullptr);

  EXPECT_EQ(print("x", 1), "?[1mOK? ?end");
}

// The test plays the driver, announcing its reply under the name in lower
// case. Windows' file systems take that for the same file, and so does the
// service there; on Linux it is another name, which wakes nobody.
TEST_F(ExchangeTest, LetterCaseOfTheReplyNameCountsOnLinuxOnly) {
  startService({{1, 3000}});
  ChildProcess* driver = startSimulator(1, {"--silent"});
  ASSERT_NE(driver, nullptr);
  Connection call(port());
  call.send(httpPost(printEnvelope("x", 1)));
  ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));
  writeFile(file(1, "SR_OUT.001"), "OK lower");
  writeFile(file(1, "zaduvuz.001"), "");

  EXPECT_EQ(resultOf(call.receiveAll()),
            serviceOnWindows() ? "OK lower" : "ERROR: Vesk not ready!");
}

// The driver creates its error reply file and writes its text only 1.5 s
// later: the reply is read once the driver has closed the file, within the
// call's time-out. Linux cannot tell who holds a file under Wine, whose
// share modes see only Windows programs, so there the platform's own tests
// show it.
TEST_F(ExchangeTest, ReplyIsReadOnceItsWriterHasClosedIt) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "Wine's share modes do not see the Linux simulator's "
                    "open file; TextFileTest.FileOpenForWritingIsBusyUntil"
                    "Closed shows it under Wine";
  }
  startService({{1, 4000}});
  const struct {
    const char* what;
    std::vector<std::string> driverOptions;
    std::string result;
  } cases[] = {
      {"error text",
       {"--error", "paper out", "--write-slowly", "1500"},
       "paper out"},
      // The marker, once written, makes the call wait for the answer.
      {"not ready first",
       {"--not-ready-for", "300", "--write-slowly", "1500"},
       "OK 1\\nx"},
      // Still open when the time-out runs out: the reply cannot be read.
      {"longer than the time-out",
       {"--error", "late", "--write-slowly", "8000"},
       "Bad SR_OUT/SR_ERR: " + serviceFile(workingDir(1), "SR_ERR.001")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(startSimulator(1, row.driverOptions), nullptr);
    EXPECT_EQ(print("x", 1), row.result);
  }
}

}  // namespace
}  // namespace testing_support
