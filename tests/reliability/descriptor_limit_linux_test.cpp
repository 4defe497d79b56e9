// The service started under the usual soft limit of 1024 descriptors: it
// raises the limit itself, so more connections than that are held and
// served, among them sockets numbered past 1024, which select() could not
// wait on. And the service under a hard limit it cannot raise: each
// connection costs one descriptor, and running out of them pauses accepting
// instead of ending the service.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process_limits.h"
#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_client.h"

namespace testing_support {
namespace {

constexpr int kStartingSoftLimit = 1024;
constexpr int kSilent = 600;
constexpr int kClients = 500;

// The highest socket number in the connection lines of `err`.
int highestSocket(const std::string& err) {
  static const std::regex kConnectionLine(R"(accepts socket (\d+) )");
  int highest = -1;
  for (std::sregex_iterator line(err.begin(), err.end(), kConnectionLine), end;
       line != end; ++line) {
    highest = std::max(highest, std::stoi((*line)[1]));
  }
  return highest;
}

// The soft limit of open files of process `pid`, from /proc/PID/limits;
// 0 when it cannot be read.
unsigned long softFileLimit(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (line.rfind("Max open files", 0) == 0) {
      std::istringstream fields(line.substr(sizeof "Max open files" - 1));
      unsigned long soft = 0;
      fields >> soft;
      return soft;
    }
  }
  return 0;
}

// The number of descriptors process `pid` holds open.
int openDescriptors(pid_t pid) {
  std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  return static_cast<int>(
      std::distance(std::filesystem::directory_iterator(fds),
                    std::filesystem::directory_iterator()));
}

// The service with printer 1, played by a driver simulator, started in `dir`
// on a port the system chooses under the descriptor limit that the shell
// command `limit` sets (such as "ulimit -n 64"), with `listenerSettings`
// after its port.
struct LimitedService {
  std::unique_ptr<ChildProcess> simulator;
  std::unique_ptr<ChildProcess> service;
  int port = 0;
};
void startLimited(const TempDir& dir, const std::string& limit,
                  const std::string& listenerSettings,
                  LimitedService* started) {
  std::string workingDir = dir.file("com1");
  std::filesystem::create_directory(workingDir);
  writeConfig(dir, multiInstanceConfig(0, {{1, workingDir}}, listenerSettings));
  started->simulator = startDriverSimulator(simulatorLink(workingDir, 1));
  ASSERT_NE(started->simulator, nullptr);
  started->service =
      startServiceFromShell(dir, limit + " && exec \"$0\" \"$@\"");
  ASSERT_TRUE(
      started->service->waitFor(Stream::kErr, "Socket connection successful"));
  started->port = listeningPort(*started->service);
}

TEST(DescriptorLimitTest, ServesMoreConnectionsThanTheSoftLimitAtItsStart) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "descriptor limits and /proc figures mean nothing for a "
                    "Windows service under Wine";
  }
  // The test holds all these connections itself.
  int error = 0;
  ASSERT_TRUE(platform::raiseOpenFileLimit(&error)) << "error " << error;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 2 * (kSilent + kClients)) {
    GTEST_SKIP() << "hard descriptor limit " << limit.rlim_max;
  }

  TempDir dir;
  LimitedService limited;
  // Caps above the connections held, which come from one address, and time
  // enough for the requests that follow once all are open.
  ASSERT_NO_FATAL_FAILURE(startLimited(
      dir, "ulimit -S -n " + std::to_string(kStartingSoftLimit),
      "<RequestTimeout value=\"60000\"/><MaxConnections value=\"2000\"/>"
      "<MaxConnectionsPerAddress value=\"2000\"/>",
      &limited));
  ChildProcess* service = limited.service.get();
  int port = limited.port;
  EXPECT_EQ(softFileLimit(service->pid()), limit.rlim_max);

  std::vector<std::unique_ptr<Connection>> silent;
  for (int i = 0; i < kSilent; ++i) {
    silent.push_back(std::make_unique<Connection>(port));
  }
  std::vector<std::unique_ptr<Connection>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Connection>(port));
  }
  // Every connection is open in the service at once before any request
  // comes, so none of their socket numbers is free for reuse.
  ASSERT_TRUE(service->waitForCount(Stream::kErr, " accepts socket ",
                                    kSilent + kClients,
                                    std::chrono::seconds(60)));
  for (int i = 0; i < kClients; ++i) {
    ASSERT_TRUE(clients[i]->send(
        httpPost(printEnvelope("client " + std::to_string(i), 1))));
  }
  int served = 0;
  for (int i = 0; i < kClients; ++i) {
    std::string result = resultOf(clients[i]->receiveAll());
    std::string ending = "\\nclient " + std::to_string(i);
    bool own = result.rfind("OK ", 0) == 0 && result.size() > ending.size() &&
               result.compare(result.size() - ending.size(), ending.size(),
                              ending) == 0;
    EXPECT_TRUE(own) << "client " << i << ": " << result;
    served += own;
  }
  EXPECT_EQ(served, kClients);

  std::string err = service->output(Stream::kErr);
  EXPECT_EQ(err.find("fault"), std::string::npos) << err.substr(0, 2000);
  EXPECT_GT(highestSocket(err), kStartingSoftLimit);
  EXPECT_EQ(service->waitExit(std::chrono::milliseconds(0)), -1)
      << "the service ended";
  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("last", 1)))),
            "OK " + std::to_string(kClients + 1) + "\\nlast");
}

// Slow clients beyond what a low descriptor limit has room for hold their
// places only for the request's time, or on a TLS listener for the
// handshake's, so a normal print waits in the backlog only until the slow
// ones before it have had theirs.
TEST(DescriptorLimitTest, SlowClientsFillingTheLimitLeaveNormalPrintsServed) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "a Windows service has no descriptor limit";
  }
  constexpr int kHardLimit = 64;
  constexpr int kSlow = 80;
  constexpr int kPrints = 4;
  // Far beyond the request's time, far below the receive time-out.
  constexpr int kReplyWithin = 20;
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain HTTP");
    TempDir identity;
    TestCertificates certificates;
    if (tls) certificates = makeTestCertificates(identity);
    TempDir dir;
    LimitedService limited;
    ASSERT_NO_FATAL_FAILURE(startLimited(
        dir, "ulimit -n " + std::to_string(kHardLimit),
        "<RequestTimeout value=\"2000\"/><HandshakeTimeout value=\"2000\"/>" +
            (tls ? tlsSettings(certificates) : ""),
        &limited));
    ChildProcess* service = limited.service.get();
    int port = limited.port;

    // More than the descriptors allow, from one address under its cap: on
    // plain HTTP each sends part of its head, on TLS none starts its
    // handshake.
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < kSlow; ++i) {
      slow.push_back(std::make_unique<Connection>(port, 30, clientAddress(0)));
      if (!tls) {
        ASSERT_TRUE(slow.back()->send("POST / HTTP/1.1\r\n"));
      }
    }
    for (int i = 1; i <= kPrints; ++i) {
      std::string ticket = "normal " + std::to_string(i);
      std::string request = httpPost(printEnvelope(ticket, 1));
      std::string reply;
      if (tls) {
        reply = TlsClient(certificates.authority)
                    .roundTrip(port, request, kReplyWithin)
                    .reply;
      } else {
        Connection client(port, kReplyWithin);
        ASSERT_TRUE(client.send(request));
        reply = client.receiveAll();
      }
      EXPECT_EQ(resultOf(reply), "OK " + std::to_string(i) + "\\n" + ticket);
    }
    EXPECT_EQ(service->waitExit(std::chrono::milliseconds(0)), -1)
        << "the service ended";
  }
}

// Connections that have sent part of their request head wait there, each
// holding its socket and nothing else. Beyond the connections that the
// descriptors have room for, with one exchange file each, accepting waits
// instead of running out of them, and goes on as connections end.
TEST(DescriptorLimitTest, ConnectionsBeyondTheDescriptorsRoomWaitToBeAccepted) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "descriptor limits and /proc figures mean nothing for a "
                    "Windows service under Wine";
  }
  constexpr int kHardLimit = 64;
  constexpr int kMeasured = 8;
  constexpr int kBeyondLimit = 80;
  const std::string kPartialHead = "POST / HTTP/1.1\r\n";

  TempDir dir;
  std::string workingDir = dir.file("com1");
  std::filesystem::create_directory(workingDir);
  writeConfig(dir, multiInstanceConfig(0, {{1, workingDir}}));
  auto service =
      startServiceFromShell(dir, "ulimit -n " + std::to_string(kHardLimit) +
                                     " && exec \"$0\" \"$@\"");
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"));
  int port = listeningPort(*service);
  ASSERT_EQ(softFileLimit(service->pid()),
            static_cast<unsigned long>(kHardLimit));
  // The first connection opens the three logs, which stay open.
  ASSERT_NE(resultOf(roundTrip(port, httpPost(printEnvelope("first", 9)))),
            "<no result>");
  // Holds `count` more connections, once the service has accepted them.
  std::vector<std::unique_ptr<Connection>> held;
  auto hold = [&](int count) {
    for (int i = 0; i < count; ++i) {
      held.push_back(std::make_unique<Connection>(port));
      ASSERT_TRUE(held.back()->send(kPartialHead));
    }
    ASSERT_TRUE(service->waitForCount(Stream::kErr, " accepts socket ",
                                      1 + static_cast<int>(held.size())));
  };
  // Counting starts once the first connection's socket is surely closed.
  ASSERT_NO_FATAL_FAILURE(hold(kMeasured));
  int before = openDescriptors(service->pid());
  ASSERT_NO_FATAL_FAILURE(hold(kMeasured));
  EXPECT_EQ(openDescriptors(service->pid()) - before, kMeasured)
      << "descriptors for " << kMeasured << " connections";

  for (int i = 2 * kMeasured; i < kBeyondLimit; ++i) {
    held.push_back(std::make_unique<Connection>(port));
    ASSERT_TRUE(held.back()->send(kPartialHead));
  }
  held.clear();
  // Served once the connections before it in the backlog have ended.
  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("after", 9)))),
            "Bad Com: 009");
  std::string err = service->output(Stream::kErr);
  EXPECT_EQ(err.find("Too many open files"), std::string::npos) << err;
}

}  // namespace
}  // namespace testing_support
