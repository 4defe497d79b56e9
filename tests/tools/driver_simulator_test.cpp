#include "tests/support/driver_simulator.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// Writes a request the way the service does: the receipt, then the password.
void writeRequest(const TempDir& dir, const std::string& receipt) {
  writeFile(dir.file("SR_DATI.001"), receipt);
  writeFile(dir.file("SR_START.001"), "secret");
}

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

TEST(DriverSimulatorTest, EchoesEachReceiptWithItsNumberAndJournalsIt) {
  TempDir dir;
  auto simulator = startDriverSimulator(
      with(simulatorLink(dir.path(), 1), {"--journal", dir.file("journal")}));
  ASSERT_NE(simulator, nullptr);

  writeRequest(dir, "A\r\nB");
  ASSERT_TRUE(simulator->waitFor(Stream::kOut, "COM 001: Answered #1\n"))
      << simulator->output(Stream::kOut);
  EXPECT_EQ(readFile(dir.file("SR_OUT.001")), "OK 1\r\nA\r\nB");
  EXPECT_TRUE(fileExists(dir.file("ZADUVUZ.001")));
  EXPECT_FALSE(fileExists(dir.file("SR_START.001"))) << "request not taken";

  writeRequest(dir, "C");
  ASSERT_TRUE(simulator->waitFor(Stream::kOut, "COM 001: Answered #2\n"))
      << simulator->output(Stream::kOut);
  EXPECT_EQ(readFile(dir.file("SR_OUT.001")), "OK 2\r\nC");
  EXPECT_EQ(readFile(dir.file("journal")), "001 #1 A\\nB\n001 #2 C\n");
}

TEST(DriverSimulatorTest, ErrorReplyReplacesTheLastExchangesFiles) {
  TempDir dir;
  writeFile(dir.file("SR_OUT.001"), "old");
  writeFile(dir.file("ZADUVUZ.001"), "");
  auto simulator = startDriverSimulator(
      with(simulatorLink(dir.path(), 1), {"--error", "E1: paper\\n"}));
  ASSERT_NE(simulator, nullptr);

  writeRequest(dir, "A");
  ASSERT_TRUE(simulator->waitFor(Stream::kOut, "COM 001: Answered #1\n"))
      << simulator->output(Stream::kOut);
  EXPECT_EQ(readFile(dir.file("SR_ERR.001")), "E1: paper\r\n");
  EXPECT_FALSE(fileExists(dir.file("SR_OUT.001")));
  EXPECT_FALSE(fileExists(dir.file("ZADUVUZ.001")));
}

TEST(DriverSimulatorTest, ServesARequestWaitingWhenItStarts) {
  TempDir dir;
  writeRequest(dir, "early");
  auto simulator = startDriverSimulator(
      with(simulatorLink(dir.path(), 7), {"--link", dir.path() + ":1"}));
  ASSERT_NE(simulator, nullptr);

  ASSERT_TRUE(simulator->waitFor(Stream::kOut, "COM 001: Answered #1\n"))
      << simulator->output(Stream::kOut);
  EXPECT_EQ(readFile(dir.file("SR_OUT.001")), "OK 1\r\nearly");
  EXPECT_FALSE(fileExists(dir.file("SR_OUT.007")));
}

TEST(DriverSimulatorTest, RefusesAMissingDirectory) {
  TempDir dir;
  auto simulator = startCommand(driverSimulatorCommand(),
                                simulatorLink(dir.file("missing"), 1), ".");
  EXPECT_EQ(simulator->waitExit(), 1);
  EXPECT_NE(simulator->output(Stream::kErr).find("cannot follow"),
            std::string::npos);
}

}  // namespace
}  // namespace testing_support
