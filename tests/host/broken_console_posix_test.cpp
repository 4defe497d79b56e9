// The service with a console that does not take its lines: a shell makes
// its standard output a pipe whose reader has gone, or one that nobody reads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"

namespace testing_support {
namespace {

// The pipe's reader ends before the first print call, so every console line
// from then on fails to be written; the service drops them and serves on.
TEST(BrokenConsoleTest, ConsoleWithoutReaderDoesNotEndTheService) {
  TempDir dir;
  int port = freePort();
  writeConfig(dir, multiInstanceConfig(port, {{1, dir.path()}}));
  // The reader opens the pipe and ends at once; the service is the process
  // the shell becomes, so it ends with the test.
  auto service = startServiceFromShell(
      dir,
      "mkfifo console && { true <console & } && exec \"$0\" \"$@\" "
      ">console");
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);

  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("x", 9)))),
              "Bad Com: 009")
        << "call " << call;
  }
  EXPECT_EQ(service->waitExit(std::chrono::milliseconds(0)), -1)
      << "the service ended";
}

// The pipe stays open for reading (the shell's own descriptor 3, inherited
// by the service) but is never read, so it is full after its first 64 KB:
// the 20 MB receipt alone would fill it many times over. Printing on the
// other printer goes on as with a console that reads.
TEST(BrokenConsoleTest, ConsoleNobodyReadsHoldsUpNoPrint) {
  TempDir dir;
  int port = freePort();
  std::filesystem::create_directory(dir.file("printer1"));
  std::filesystem::create_directory(dir.file("printer2"));
  // The 20 MB request may take longer than the default request time to
  // arrive in a sanitizer build.
  writeConfig(dir,
              multiInstanceConfig(port,
                                  {{1, dir.file("printer1"), "secret", 60000},
                                   {2, dir.file("printer2"), "secret", 60000}},
                                  "<RequestTimeout value=\"600000\"/>"));
  auto service = startServiceFromShell(
      dir, "mkfifo console && exec 3<>console && exec \"$0\" \"$@\" >console");
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);
  std::vector<std::string> bigDriver = simulatorLink(dir.file("printer1"), 1);
  bigDriver.insert(bigDriver.end(), {"--output", "big done"});
  auto bigPrinter = startDriverSimulator(bigDriver);
  auto otherPrinter =
      startDriverSimulator(simulatorLink(dir.file("printer2"), 2));
  ASSERT_NE(bigPrinter, nullptr);
  ASSERT_NE(otherPrinter, nullptr);

  Connection big(port, 120);
  ASSERT_TRUE(big.send(httpPost(printEnvelope(std::string(20 << 20, 'x'), 1))));
  ASSERT_TRUE(bigPrinter->waitFor(Stream::kOut, "Receipt #1",
                                  std::chrono::seconds(60)));
  // A client of its own that gives up after 10 s, far inside the printer's
  // time-out of 60 s.
  Connection other(port, 10);
  ASSERT_TRUE(other.send(httpPost(printEnvelope("small", 2))));
  EXPECT_EQ(resultOf(other.receiveAll()), "OK 1\\nsmall");
  EXPECT_EQ(resultOf(big.receiveAll()), "big done");
}

}  // namespace
}  // namespace testing_support
