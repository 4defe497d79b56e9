// The service with a console whose reader has gone: a shell makes its
// standard output a pipe that nobody reads any more.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

}  // namespace
}  // namespace testing_support
