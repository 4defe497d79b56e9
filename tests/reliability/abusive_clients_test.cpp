// Clients that misbehave: connections held open in silence, requests cut off
// or abandoned before the reply, a huge body, a flood on a printer whose
// driver never answers. Each costs only its own connections; everybody else
// is served as usual and the service keeps running.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_limits.h"
#include "tests/reliability/vanishing_client.h"
#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

using std::chrono::seconds;

constexpr char kAccepted[] = " accepts socket ";

// Opens `count` connections to `port` that send nothing.
// Silent connections from several addresses other than 127.0.0.1, each
// under the cap on connections from one address.
std::vector<std::unique_ptr<Connection>> openSilent(int port, int count) {
  constexpr int kPerAddress = 200;
  std::vector<std::unique_ptr<Connection>> connections;
  for (int i = 0; i < count; ++i) {
    connections.push_back(
        std::make_unique<Connection>(port, 30, clientAddress(i / kPerAddress)));
  }
  return connections;
}

// The echo of the driver simulator for the `number`th receipt `ticket`.
std::string echo(int number, const std::string& ticket) {
  return "OK " + std::to_string(number) + "\\n" + ticket;
}

bool stillRunning(ChildProcess& service) {
  return service.waitExit(std::chrono::milliseconds(0)) == -1;
}

TEST_F(ExchangeTest, SilentConnectionsDoNotHoldUpOtherClients) {
  // The test holds a descriptor for each silent connection itself.
  int error = 0;
  ASSERT_TRUE(platform::raiseOpenFileLimit(&error)) << "error " << error;
  startService({{1}});
  ASSERT_NE(startSimulator(1), nullptr);

  constexpr int kSilent = 1000;
  auto silent = openSilent(port(), kSilent);
  ASSERT_TRUE(
      service().waitForCount(Stream::kErr, kAccepted, kSilent, seconds(60)));

  for (int call = 1; call <= 20; ++call) {
    std::string ticket = "call " + std::to_string(call);
    EXPECT_EQ(print(ticket, 1), echo(call, ticket));
  }
  EXPECT_TRUE(stillRunning(service()));
}

// Each row leaves a connection behind in its own way; the next call, on
// the same printer, must still be served.
TEST_F(ExchangeTest, ClientsThatVanishLeaveTheServiceServing) {
  startService({{1}});
  // A reply large enough to need several sends, and a delay that lets the
  // client go before the reply is sent.
  const std::string output(100000, 'r');
  ASSERT_NE(startSimulator(1, {"--delay", "200", "--output", output}), nullptr);
  const std::string request = httpPost(printEnvelope("gone", 1));

  for (const Vanishing& how : kVanishings) {
    SCOPED_TRACE(how.what);
    ASSERT_TRUE(vanish(port(), request, how));
    // Calls on the printer take turns, so this one is answered only after
    // the abandoned call's exchange and its reply into the void.
    std::string result = print("after", 1);
    EXPECT_TRUE(result == output) << result.substr(0, 200);
    ASSERT_TRUE(stillRunning(service()))
        << service().output(Stream::kErr).substr(0, 2000);
  }
}

TEST_F(ExchangeTest, HundredMegabyteBodyIsReadThroughAndServed) {
  // Time enough for 100 MB to arrive in a sanitizer build.
  startService({{1}}, "<RequestTimeout value=\"600000\"/>");
  ASSERT_NE(startSimulator(1), nullptr);
  // The bulk sits in an element the binding skips with all its content.
  std::string envelope = printEnvelope("big body", 1);
  std::string padding =
      "<padding>" + std::string(100 << 20, 'x') + "</padding>";
  envelope.insert(envelope.find("<ticket>"), padding);

  std::string reply = roundTrip(port(), httpPost(envelope));

  EXPECT_EQ(resultOf(reply), echo(1, "big body")) << reply.substr(0, 2000);
  EXPECT_TRUE(stillRunning(service()));
}

TEST_F(ExchangeTest, FloodOnAPrinterThatNeverAnswersLeavesOthersServed) {
  startService({{1}, {2, 60000}});
  ASSERT_NE(startSimulator(1), nullptr);
  ChildProcess* silent = startSimulator(2, {"--silent"});
  ASSERT_NE(silent, nullptr);

  constexpr int kFlood = 200;
  std::vector<std::unique_ptr<Connection>> flood;
  for (int i = 0; i < kFlood; ++i) {
    flood.push_back(std::make_unique<Connection>(port()));
    ASSERT_TRUE(flood.back()->send(httpPost(printEnvelope("flood", 2))));
  }
  // Every flood call is in: one waits for the driver, the others for their
  // turn.
  ASSERT_TRUE(service().waitForCount(Stream::kOut,
                                     serviceText("print:flood printer:2\n"),
                                     kFlood, seconds(60)));
  ASSERT_TRUE(silent->waitFor(Stream::kOut, "Receipt #1"));

  for (int call = 1; call <= 20; ++call) {
    std::string ticket = "served " + std::to_string(call);
    EXPECT_EQ(print(ticket, 1), echo(call, ticket));
  }
  EXPECT_TRUE(stillRunning(service()));
}

}  // namespace
}  // namespace testing_support
