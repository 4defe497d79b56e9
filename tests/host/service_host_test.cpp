#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>

#include "tests/support/loopback.h"
#include "tests/support/service.h"

namespace testing_support {
namespace {

const std::regex kConnectionLine(
    R"(Thread (\d+) accepts socket \d+ connection from IP 127\.0\.0\.1\n)");

std::string printRequest() { return httpPost(printEnvelope("x", 9)); }

// The thread identifiers of the connection lines in `err`.
std::vector<long> connectionThreads(const std::string& err) {
  std::vector<long> threads;
  for (std::sregex_iterator line(err.begin(), err.end(), kConnectionLine), end;
       line != end; ++line) {
    threads.push_back(std::stol((*line)[1]));
  }
  return threads;
}

TEST(ServiceHostTest, AcceptedConnectionLineNamesThePeer) {
  TempDir dir;
  int port = freePort();
  writeConfig(dir, multiInstanceConfig(port, {{1, dir.path()}}));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr) << "no listener line";

  std::string reply = roundTrip(port, printRequest());

  EXPECT_NE(resultOf(reply), "<no result>") << reply;
  ASSERT_TRUE(service->waitFor(Stream::kErr, "from IP 127.0.0.1\n"));
  std::string err = service->output(Stream::kErr);
  EXPECT_TRUE(std::regex_match(
      err, std::regex(R"(Socket connection successful \d+\n)" +
                      std::string(R"(Thread \d+ accepts socket \d+ )") +
                      R"(connection from IP 127\.0\.0\.1\n)")))
      << err;
}

TEST(ServiceHostTest, EmptyInstanceTableStillServes) {
  TempDir dir;
  int port = freePort();
  writeConfig(dir, multiInstanceConfig(port, {}));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr) << "no listener line";

  EXPECT_NE(resultOf(roundTrip(port, printRequest())), "<no result>");
  EXPECT_EQ(service->output(Stream::kOut), "");
}

// A service that cannot watch one of its printers has not started.
TEST(ServiceHostTest, UnopenableWorkingDirOfSecondInstanceEndsWithFailure) {
  TempDir dir;
  std::string first = dir.file("first");
  std::filesystem::create_directory(first);
  std::string longest = dir.path() + "/";
  longest += std::string(260 - longest.size(), 'x');
  ASSERT_LE(longest.size() - dir.path().size() - 1, 255u);
  std::filesystem::create_directory(longest);
  const struct {
    const char* name;
    std::string second;
    int error;
  } cases[] = {
      {"missing", dir.file("missing"), ENOENT},
      {"longer than 259 characters", longest, ENAMETOOLONG},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    int port = freePort();
    writeConfig(dir, multiInstanceConfig(port, {{1, first}, {2, row.second}}));
    auto service = startService(dir);
    EXPECT_EQ(service->waitExit(), 1);
    std::string out = service->output(Stream::kOut);
    std::string message = "\nUnable to open directory " + row.second +
                          ". GLE=" + std::to_string(row.error) +
                          ". Terminating...\n";
    ASSERT_GE(out.size(), message.size()) << out;
    EXPECT_EQ(out.substr(out.size() - message.size()), message) << out;
    EXPECT_EQ(service->output(Stream::kErr), "");
  }
}

TEST(ServiceHostTest, PortInUseEndsSilentlyWithFailure) {
  TempDir dir;
  int port = freePort();
  writeConfig(dir, multiInstanceConfig(port, {}));
  auto holder = startListeningService(dir);
  ASSERT_NE(holder, nullptr) << "no listener line";

  auto second = startService(dir);

  EXPECT_EQ(second->waitExit(), 1);
  EXPECT_EQ(second->output(Stream::kErr), "");
  EXPECT_EQ(second->output(Stream::kOut), "");
}

// Both connections are open before either sends: each has a thread of its
// own, and the first one's end leaves the second's socket alone.
TEST(ServiceHostTest, ConcurrentConnectionsHaveThreadsOfTheirOwn) {
  TempDir dir;
  int port = freePort();
  writeConfig(dir, multiInstanceConfig(port, {{1, dir.path()}}));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr) << "no listener line";

  Connection first(port);
  Connection second(port);
  ASSERT_TRUE(service->waitForCount(Stream::kErr, "from IP 127.0.0.1\n", 2))
      << service->output(Stream::kErr);
  std::vector<long> threads = connectionThreads(service->output(Stream::kErr));
  ASSERT_EQ(threads.size(), 2u) << service->output(Stream::kErr);
  EXPECT_NE(threads[0], threads[1]);

  ASSERT_TRUE(first.send(printRequest()));
  EXPECT_NE(resultOf(first.receiveAll()), "<no result>");
  ASSERT_TRUE(second.send(printRequest()));
  EXPECT_NE(resultOf(second.receiveAll()), "<no result>");
}

}  // namespace
}  // namespace testing_support
