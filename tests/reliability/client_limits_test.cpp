// What one client may take of the service: a request that does not arrive
// whole within its time is closed unanswered, however its bytes are paced,
// while a print's own wait for its driver is not cut; and the caps on open
// connections refuse an address over its share at once while others are
// served.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

constexpr char kAccepted[] = " accepts socket ";

// A limit element of the Varnolt layout.
std::string limit(const char* element, int value) {
  return std::string("<") + element + " value=\"" + std::to_string(value) +
         "\"/>";
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(ExchangeTest, RequestTrickledPastItsTimeIsClosedUnanswered) {
  startService({{1}}, limit("RequestTimeout", 1000));
  ASSERT_NE(startSimulator(1), nullptr);

  // One header line every 200 ms: each receive gets bytes long before the
  // receive time-out, and the whole would take 20 s.
  constexpr int kLines = 100;
  Connection slow(port(), 30);
  ASSERT_TRUE(slow.send("POST / HTTP/1.1\r\n"));
  int sent = 0;
  while (sent < kLines &&
         slow.send("X-Slow: " + std::to_string(sent) + "\r\n")) {
    ++sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  bool closed = false;
  EXPECT_EQ(slow.receiveAll(&closed), "");
  EXPECT_TRUE(closed);
  EXPECT_LT(sent, kLines) << "the request was read to its end";
  // Written before the service closed the connection.
  EXPECT_NE(readFile(dir().file("TEST.log"))
                .find("Request not complete within 1000 ms, connection "
                      "closed"),
            std::string::npos);
  EXPECT_EQ(print("after", 1), "OK 1\\nafter");
}

// The time bounds receiving the request; the driver's reply may take longer.
TEST_F(ExchangeTest, PrintWaitingForItsDriverIsNotCutByTheRequestTime) {
  startService({{1}}, limit("RequestTimeout", 300));
  ASSERT_NE(startSimulator(1, {"--delay", "1500"}), nullptr);
  EXPECT_EQ(print("slow driver", 1), "OK 1\\nslow driver");
  EXPECT_EQ(readFile(dir().file("TEST.log")).find("Request not complete"),
            std::string::npos);
}

TEST_F(ExchangeTest, AddressOverItsShareIsRefusedAndOthersAreServed) {
  constexpr int kPerAddress = 4;
  startService({{1}}, limit("MaxConnectionsPerAddress", kPerAddress));
  ASSERT_NE(startSimulator(1), nullptr);
  const std::string greedy = clientAddress(0);

  std::vector<std::unique_ptr<Connection>> held;
  for (int i = 0; i < kPerAddress; ++i) {
    held.push_back(std::make_unique<Connection>(port(), 30, greedy));
  }
  ASSERT_TRUE(service().waitForCount(Stream::kErr, kAccepted, kPerAddress));
  // Over its share: closed at once, unserved.
  for (int i = 0; i < 3; ++i) {
    Connection over(port(), 30, greedy);
    EXPECT_TRUE(over.closedByPeer()) << "connection " << i << " over the cap";
  }
  EXPECT_EQ(resultOf(roundTrip(port(), httpPost(printEnvelope("other", 1)),
                               clientAddress(1))),
            "OK 1\\nother");

  // One line when refusing begins, one with the count at the next admission.
  std::string log = readFile(dir().file("TEST.log"));
  EXPECT_EQ(occurrences(log, "refused"), 2u) << log;
  EXPECT_NE(log.find(serviceText(
                "Connection from IP " + greedy +
                " refused: at the cap of 4 connections from one address; "
                "refusing connections over the caps\n")),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(serviceText("3 connections refused over the caps since "
                                 "the last one admitted\n")),
            std::string::npos)
      << log;
  EXPECT_EQ(occurrences(service().output(Stream::kErr), kAccepted),
            static_cast<size_t>(kPerAddress + 1));
}

TEST_F(ExchangeTest, OpenConnectionsAtTheirCapRefuseEveryAddress) {
  constexpr int kOpen = 3;
  startService({{1}}, limit("MaxConnections", kOpen));
  ASSERT_NE(startSimulator(1), nullptr);
  std::vector<std::unique_ptr<Connection>> held;
  for (int i = 0; i < kOpen; ++i) {
    held.push_back(std::make_unique<Connection>(port(), 30, clientAddress(i)));
  }
  ASSERT_TRUE(service().waitForCount(Stream::kErr, kAccepted, kOpen));
  const std::string other = clientAddress(kOpen);
  EXPECT_EQ(roundTrip(port(), httpPost(printEnvelope("refused", 1)), other),
            "");
  EXPECT_NE(readFile(dir().file("TEST.log"))
                .find("Connection from IP " + other +
                      " refused: at the cap of 3 open connections"),
            std::string::npos);
}

}  // namespace
}  // namespace testing_support
