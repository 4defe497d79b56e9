// The service started under the usual soft limit of 1024 descriptors: it
// raises the limit itself, so more connections than that are held and
// served, among them sockets numbered past 1024, which select() could not
// wait on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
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
#include "tests/support/temp_dir.h"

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

TEST(DescriptorLimitTest, ServesMoreConnectionsThanTheSoftLimitAtItsStart) {
  // The test holds all these connections itself.
  int error = 0;
  ASSERT_TRUE(platform::raiseOpenFileLimit(&error)) << "error " << error;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 2 * (kSilent + kClients)) {
    GTEST_SKIP() << "hard descriptor limit " << limit.rlim_max;
  }

  TempDir dir;
  std::string workingDir = dir.file("com1");
  std::filesystem::create_directory(workingDir);
  int port = freePort();
  writeConfig(dir, multiInstanceConfig(port, {{1, workingDir}}));
  auto simulator = startDriverSimulator(simulatorLink(workingDir, 1));
  ASSERT_NE(simulator, nullptr);
  std::vector<std::string> arguments{
      "-c", "ulimit -S -n " + std::to_string(kStartingSoftLimit) +
                " && exec \"$0\" \"$@\""};
  for (const std::string& word : serviceCommand()) arguments.push_back(word);
  ChildProcess service("/bin/sh", arguments, dir.path());
  ASSERT_TRUE(service.waitFor(Stream::kErr, "Socket connection successful"));
  EXPECT_EQ(softFileLimit(service.pid()), limit.rlim_max);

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
  ASSERT_TRUE(service.waitForCount(Stream::kErr, " accepts socket ",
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

  std::string err = service.output(Stream::kErr);
  EXPECT_EQ(err.find("fault"), std::string::npos) << err.substr(0, 2000);
  EXPECT_GT(highestSocket(err), kStartingSoftLimit);
  EXPECT_EQ(service.waitExit(std::chrono::milliseconds(0)), -1)
      << "the service ended";
  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("last", 1)))),
            "OK " + std::to_string(kClients + 1) + "\\nlast");
}

}  // namespace
}  // namespace testing_support
