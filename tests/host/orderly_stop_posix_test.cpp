// SIGTERM, as systemd sends it, stops the service in order: calls in
// progress finish, none begins, and the process ends with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

class OrderlyStopTest : public ExchangeTest {
 protected:
  void SetUp() override {
    if (serviceOnWindows()) {
      GTEST_SKIP() << "a Windows service is stopped by its service control "
                      "manager, which the installer tests drive";
    }
  }

  void terminate() { ASSERT_EQ(kill(service().pid(), SIGTERM), 0); }
};

TEST_F(OrderlyStopTest, CallInProgressGetsItsReplyAndTheQueuedOneNone) {
  startService({{1, 60000}});
  // The test answers in the driver's place, once the stop has begun.
  ChildProcess* driver =
      startSimulator(1, {"--silent", "--journal", file(1, "journal")});
  ASSERT_NE(driver, nullptr);

  Connection first(port());
  first.send(httpPost(printEnvelope("first", 1)));
  ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));
  Connection queued(port());
  queued.send(httpPost(printEnvelope("queued", 1)));
  ASSERT_TRUE(service().waitFor(Stream::kOut, "print:queued printer:1"));

  terminate();
  ASSERT_TRUE(service().waitFor(Stream::kErr, "Stopping: no new connections"));
  EXPECT_FALSE(connects("127.0.0.1", port()));
  std::ofstream(file(1, "SR_OUT.001"), std::ios::binary) << "OK 1\r\nfirst";
  std::ofstream(file(1, "ZADUVUZ.001"), std::ios::binary).close();

  EXPECT_EQ(resultOf(first.receiveAll()), "OK 1\\nfirst");
  EXPECT_EQ(resultOf(queued.receiveAll()), "ERROR: Vesk not ready!");
  EXPECT_EQ(service().waitExit(), 0);
  EXPECT_NE(service().output(Stream::kErr).find("Stopped\n"),
            std::string::npos);
  // The queued receipt never reached the driver.
  EXPECT_EQ(readFile(file(1, "journal")).find("queued"), std::string::npos);
}

// A call that waits for its driver without a limit holds the stop up for the
// grace only.
TEST_F(OrderlyStopTest, CallWithoutTimeLimitIsGivenTheGraceOnly) {
  startService({{1, -1}}, "    <StopGracePeriod value=\"300\"/>\n");
  ChildProcess* driver = startSimulator(1, {"--silent"});
  ASSERT_NE(driver, nullptr);
  Connection waiting(port());
  waiting.send(httpPost(printEnvelope("waits", 1)));
  ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));

  terminate();
  EXPECT_EQ(service().waitExit(std::chrono::seconds(30)), 0);
  EXPECT_NE(
      service()
          .output(Stream::kErr)
          .find("Stopping: 1 connections still in progress after 300 ms\n"),
      std::string::npos)
      << service().output(Stream::kErr);
  EXPECT_EQ(waiting.receiveAll(), "");
}

// A keyed call that waits to settle an earlier call's late reply when the
// stop begins ends at once, as not ready, and writes nothing, even though
// the late reply then comes: the driver takes no receipt during the stop.
TEST_F(OrderlyStopTest, CallSettlingALateReplyWritesNothingOnceTheStopBegins) {
  startService({{1, 2000}});
  // The test gives the late reply in the driver's place.
  const std::string journal = file(1, "journal");
  ASSERT_NE(startSimulator(1, {"--silent", "--journal", journal}), nullptr);
  EXPECT_EQ(print("first", 1), "ERROR: Vesk not ready!");

  Connection keyed(port());
  keyed.send(httpPost(printEnvelope("second", 1),
                      "Idempotency-Key: \"settling\"\r\n"));
  ASSERT_TRUE(service().waitFor(Stream::kOut, "print:second printer:1"));
  terminate();
  ASSERT_TRUE(service().waitFor(Stream::kErr, "Stopping: no new connections"));
  std::ofstream(file(1, "SR_OUT.001"), std::ios::binary) << "OK 1\r\nfirst";
  std::ofstream(file(1, "ZADUVUZ.001"), std::ios::binary).close();

  EXPECT_EQ(resultOf(keyed.receiveAll()), "ERROR: Vesk not ready!");
  EXPECT_EQ(service().waitExit(), 0);
  EXPECT_EQ(readFile(journal), "001 #1 first\n");
  EXPECT_EQ(readFile(file(1, "SR_DATI.001")), "first");
}

TEST_F(OrderlyStopTest, IdleServiceEndsAtOnceWithStatusZero) {
  startService({{1}, {2}});
  terminate();
  EXPECT_EQ(service().waitExit(), 0);
  EXPECT_EQ(service().output(Stream::kErr).find("still in progress"),
            std::string::npos);
}

}  // namespace
}  // namespace testing_support
