#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <vector>

#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

// A line end on the service's console, within a pattern.
const std::string kLineEnd = serviceText("\n");

const std::regex kConnectionLine(
    R"(Thread (\d+) accepts socket \d+ connection from IP 127\.0\.0\.1)" +
    kLineEnd);
const std::string kFromLoopback = serviceText("from IP 127.0.0.1\n");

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

// A directory and a free port for one test; the service started in it ends
// with the test.
// The end of the engine's report of a failed bind: the system's text for the
// error in quotes, `linuxReason` here (Windows has its own, which Wine leaves
// empty, so only its closing quote is matched there), and the call that
// failed.
std::string bindFailureDetail(const std::string& linuxReason) {
  std::string reason = serviceOnWindows() ? "\"" : "\n\"" + linuxReason + "\"";
  return serviceText(reason + "\nDetail: bind failed in soap_bind()\n");
}

class ServiceHostTest : public ::testing::Test {
 protected:
  // Starts the service with `links` on the test's port: until a service
  // has listened, port 0, which lets the system choose a free one.
  std::unique_ptr<ChildProcess> start(const std::vector<LinkConfig>& links) {
    writeConfig(dir_, multiInstanceConfig(port_, links));
    return startService(dir_);
  }

  // Starts it as service_, waits for its listener line and takes the port
  // it listens on as the test's.
  void startListening(const std::vector<LinkConfig>& links) {
    service_ = start(links);
    ASSERT_TRUE(service_->waitFor(Stream::kErr, "Socket connection successful"))
        << "no listener line: " << service_->output(Stream::kOut)
        << service_->output(Stream::kErr);
    port_ = listeningPort(*service_);
    ASSERT_GT(port_, 0);
  }

  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> service_;
};

TEST_F(ServiceHostTest, AcceptedConnectionLineNamesThePeer) {
  ASSERT_NO_FATAL_FAILURE(startListening({{1, dir_.path()}}));

  std::string reply = roundTrip(port_, printRequest());

  EXPECT_NE(resultOf(reply), "<no result>") << reply;
  ASSERT_TRUE(service_->waitFor(Stream::kErr, kFromLoopback));
  std::string err = service_->output(Stream::kErr);
  EXPECT_TRUE(std::regex_match(
      err, std::regex(R"(Socket connection successful \d+)" + kLineEnd +
                      R"(Thread \d+ accepts socket \d+ )"
                      R"(connection from IP 127\.0\.0\.1)" +
                      kLineEnd)))
      << err;
}

TEST_F(ServiceHostTest, EmptyInstanceTableStillServes) {
  ASSERT_NO_FATAL_FAILURE(startListening({}));

  EXPECT_EQ(resultOf(roundTrip(port_, printRequest())), "Bad Com: 009");
  // No line of a configured printer, only the start line and the call's.
  const std::string line = serviceText("print:x printer:9\n");
  ASSERT_TRUE(service_->waitFor(Stream::kOut, line));
  EXPECT_EQ(service_->output(Stream::kOut),
            serviceText("Listening on 0.0.0.0:" + std::to_string(port_) +
                        " (HTTP), allowed origins: any\n") +
                line);
}

// The configuration file named on the command line is read wherever the
// service runs, and failures name it; the engine's logs stay in the current
// directory.
TEST_F(ServiceHostTest, ConfigOptionNamesTheFileToRead) {
  std::filesystem::create_directory(dir_.file("etc"));
  std::filesystem::create_directory(dir_.file("run"));
  const std::string configFile = dir_.file("etc/till.config");
  writeFile(configFile, multiInstanceConfig(port_, {{1, dir_.path()}}));
  TempDir run;
  auto service = startService(run, {"--config", servicePath(configFile)});
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);
  port_ = listeningPort(*service);
  EXPECT_EQ(resultOf(roundTrip(port_, printRequest())), "Bad Com: 009");
  EXPECT_TRUE(fileExists(run.file("RECV.log")));
  EXPECT_FALSE(fileExists(dir_.file("etc/RECV.log")));

  auto missing =
      startService(run, {"--config=" + servicePath(dir_.file("none.config"))});
  EXPECT_EQ(missing->waitExit(), 1);
  EXPECT_NE(missing->output(Stream::kErr)
                .find("Couldn't load " + servicePath(dir_.file("none.config"))),
            std::string::npos)
      << missing->output(Stream::kErr);

  auto withoutPath = startService(run, {"--config"});
  EXPECT_EQ(withoutPath->waitExit(), 1);
  EXPECT_EQ(withoutPath->output(Stream::kErr),
            serviceText(
                "Option --config needs the path of the configuration file\n"));
}

// A service that cannot watch one of its printers has not started.
TEST_F(ServiceHostTest, UnopenableWorkingDirOfSecondInstanceEndsWithFailure) {
  std::string first = dir_.file("first");
  std::filesystem::create_directory(first);
  std::filesystem::permissions(first, std::filesystem::perms::owner_all);
  const struct {
    const char* name;
    std::string second;
    OpenFailure failure;
  } cases[] = {
      {"missing", dir_.file("missing"), OpenFailure::kMissing},
      {"missing parent", dir_.file("missing/sub"), OpenFailure::kMissingParent},
      {"longer than 259 characters", makeDirectoryOfLength(dir_, 260),
       OpenFailure::kNameTooLong},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto service = start({{1, first}, {2, row.second}});
    EXPECT_EQ(service->waitExit(), 1);
    std::string out = service->output(Stream::kOut);
    std::string message =
        serviceText("\nUnable to open directory " + servicePath(row.second) +
                    ". GLE=" + std::to_string(serviceErrorCode(row.failure)) +
                    ". Terminating...\n");
    ASSERT_GE(out.size(), message.size()) << out;
    EXPECT_EQ(out.substr(out.size() - message.size()), message) << out;
    EXPECT_EQ(service->output(Stream::kErr), "");
  }
}

// Windows addresses a file by at most 259 characters and strips a blank or
// a dot from the end of a directory name, so such a working directory
// would fail every print: its service refuses it at start. Linux has
// neither limit and serves it.
TEST_F(ServiceHostTest, WorkingDirWindowsCannotAddressIsRefusedThere) {
  // The service's own form of the path is two characters longer under Wine
  // (the Z: drive), and SR_START.001 with its separator takes 13 more.
  const std::size_t lengthOnWindows = 250;
  const struct {
    const char* name;
    std::string dir;
    int windowsCode;  // ERROR_FILENAME_EXCED_RANGE, ERROR_INVALID_NAME
  } cases[] = {
      {"exchange files beyond 259 characters",
       makeDirectoryOfLength(dir_,
                             lengthOnWindows - (serviceOnWindows() ? 2 : 0)),
       206},
      {"ends in a dot", dir_.file("printer."), 123},
      {"ends in a blank", dir_.file("printer "), 123},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::filesystem::create_directories(row.dir);
    auto service = start({{1, row.dir}});
    if (!serviceOnWindows()) {
      EXPECT_TRUE(
          service->waitFor(Stream::kErr, "Socket connection successful"))
          << service->output(Stream::kOut);
      continue;
    }
    EXPECT_EQ(service->waitExit(), 1);
    EXPECT_NE(service->output(Stream::kOut)
                  .find(serviceText("Unable to open directory " +
                                    servicePath(row.dir) +
                                    ". GLE=" + std::to_string(row.windowsCode) +
                                    ". Terminating...\n")),
              std::string::npos)
        << service->output(Stream::kOut);
  }
}

// After the configuration lines, one line tells how the service is exposed.
TEST_F(ServiceHostTest, StartLineTellsAddressPortSchemeAndOrigins) {
  const struct {
    const char* settings;
    std::string exposure;
  } cases[] = {
      {"", "0.0.0.0:%d (HTTP), allowed origins: any"},
      {"<ServerAddress value=\"127.0.0.1\"/>"
       "<AllowedOrigins value=\"HTTPS://POS.example.com:443 "
       "http://127.0.0.1:8081/\"/>",
       "127.0.0.1:%d (HTTP), allowed origins: https://pos.example.com, "
       "http://127.0.0.1:8081"},
      {"<AllowedOrigins value=\"\"/>",
       "0.0.0.0:%d (HTTP), allowed origins: none"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.settings);
    TempDir dir;
    writeConfig(dir, multiInstanceConfig(0, {{1, dir.path()}}, row.settings));
    auto service = startListeningService(dir);
    ASSERT_NE(service, nullptr) << "no listener line";
    int port = listeningPort(*service);
    ASSERT_GT(port, 0);
    std::string exposure = row.exposure;
    exposure.replace(exposure.find("%d"), 2, std::to_string(port));
    EXPECT_EQ(service->output(Stream::kOut),
              serviceText("ComPort: 1, ServerPort: 0"
                          ", Vesk1WaitTimeout: 10000, WorkingDir: " +
                          servicePath(dir.path()) + "\nListening on " +
                          exposure + "\n"));
  }
}

// A server port of 0 lets the system choose one, which the start line shows
// and which then serves.
TEST_F(ServiceHostTest, ServerPortZeroListensOnThePortTheStartLineShows) {
  writeConfig(dir_, multiInstanceConfig(0, {}));
  auto service = startListeningService(dir_);
  ASSERT_NE(service, nullptr) << "no listener line";
  ASSERT_TRUE(service->waitFor(Stream::kOut, "allowed origins: any"));
  std::smatch match;
  std::string out = service->output(Stream::kOut);
  ASSERT_TRUE(std::regex_search(
      out, match, std::regex(R"(^Listening on 0\.0\.0\.0:(\d+) \(HTTP\))")))
      << out;
  int port = std::stoi(match[1]);
  EXPECT_NE(port, 0);
  EXPECT_EQ(resultOf(roundTrip(port, printRequest())), "Bad Com: 009");
}

// The user sees why the service ended, and after the engine's report which
// address and port and what to do of it; the engine's log keeps its line.
TEST_F(ServiceHostTest, PortInUseEndsWithTheFaultReportAndTheAddress) {
  ASSERT_NO_FATAL_FAILURE(startListening({}));

  auto second = start({});

  EXPECT_EQ(second->waitExit(), 1);
  // The engine's report: its TCP error code, the system's text, the call.
  std::string err = second->output(Stream::kErr);
  EXPECT_EQ(err.rfind("Error 28 fault", 0), 0u) << err;
  EXPECT_NE(err.find(bindFailureDetail("Address already in use")),
            std::string::npos)
      << err;
  std::string ours =
      serviceText("Unable to listen on 0.0.0.0:" + std::to_string(port_) +
                  ": the port is in use by another program\n");
  ASSERT_GE(err.size(), ours.size()) << err;
  EXPECT_EQ(err.substr(err.size() - ours.size()), ours) << err;
  EXPECT_EQ(second->output(Stream::kOut), "");
  EXPECT_NE(readFile(dir_.file("TEST.log"))
                .find(serviceText("Could not bind to host\n")),
            std::string::npos);
}

// A value that is no number: the reader's text as it stands, then a line of
// the service's own that names the setting, in either layout.
TEST_F(ServiceHostTest, UnconvertibleSettingIsNamedAfterTheReadersText) {
  const struct {
    const char* config;
    const char* setting;
  } cases[] = {
      {"<configuration><appSettings><add key=\"vesk1WaitTimeout\" "
       "value=\"abc\"/></appSettings></configuration>",
       "vesk1WaitTimeout"},
      {"<configuration><Varnolt><ServerPort value=\"abc\"/><Vesk1Configs/>"
       "</Varnolt></configuration>",
       "ServerPort"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.setting);
    writeConfig(dir_, row.config);
    auto service = startService(dir_);
    EXPECT_EQ(service->waitExit(), 1);
    std::string err = service->output(Stream::kErr);
    EXPECT_EQ(err.rfind("Could not convert \"abc\" to target type <", 0), 0u)
        << err;
    std::string ours =
        serviceText(std::string(">\nThe setting ") + row.setting +
                    " takes a whole number from -2147483648 to "
                    "2147483647\n");
    ASSERT_GE(err.size(), ours.size()) << err;
    EXPECT_EQ(err.substr(err.size() - ours.size()), ours) << err;
  }
}

// The service closes each connection after its reply, so a stopped service
// leaves its port's connections in TIME_WAIT; a restart binds all the same.
TEST_F(ServiceHostTest, RestartAfterServingBindsTheSamePortAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startListening({}));
  EXPECT_EQ(resultOf(roundTrip(port_, printRequest())), "Bad Com: 009");
  service_->killAtOnce();
  ASSERT_NE(service_->waitExit(), -1);

  ASSERT_NO_FATAL_FAILURE(startListening({})) << service_->output(Stream::kErr);
  EXPECT_EQ(resultOf(roundTrip(port_, printRequest())), "Bad Com: 009");
}

// Every address of 127.0.0.0/8 is this machine's: bound to all interfaces
// the service answers on 127.0.0.2 as well, bound to 127.0.0.1 only there.
TEST_F(ServiceHostTest, ServerAddressBindsThatAddressOnly) {
  const struct {
    const char* settings;
    bool answersOnOtherLoopback;
  } cases[] = {
      {"", true},
      {"<ServerAddress value=\"127.0.0.1\"/>", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.settings);
    TempDir dir;
    writeConfig(dir, multiInstanceConfig(0, {}, row.settings));
    auto service = startListeningService(dir);
    ASSERT_NE(service, nullptr) << "no listener line";
    int port = listeningPort(*service);

    EXPECT_EQ(resultOf(roundTrip(port, printRequest())), "Bad Com: 009");
    EXPECT_EQ(connects("127.0.0.2", port), row.answersOnOtherLoopback);
  }
}

TEST_F(ServiceHostTest, ServerAddressNotOfThisMachineEndsWithFailure) {
  // 192.0.2.0/24 is reserved for documentation and never a local address.
  writeConfig(dir_, multiInstanceConfig(
                        port_, {}, "<ServerAddress value=\"192.0.2.1\"/>"));
  auto service = startService(dir_);

  EXPECT_EQ(service->waitExit(), 1);
  std::string err = service->output(Stream::kErr);
  EXPECT_NE(err.find(bindFailureDetail("Cannot assign requested address")),
            std::string::npos)
      << err;
}

// Both connections are open before either sends: each has a thread of its
// own, which its line names, and the first one's end leaves the second's
// socket alone.
TEST_F(ServiceHostTest, ConcurrentConnectionsHaveThreadsOfTheirOwn) {
  ASSERT_NO_FATAL_FAILURE(startListening({{1, dir_.path()}}));

  Connection first(port_);
  Connection second(port_);
  ASSERT_TRUE(service_->waitForCount(Stream::kErr, kFromLoopback, 2))
      << service_->output(Stream::kErr);
  std::vector<long> threads = connectionThreads(service_->output(Stream::kErr));
  ASSERT_EQ(threads.size(), 2u) << service_->output(Stream::kErr);
  EXPECT_NE(threads[0], threads[1]);
  // While its connection is open, the thread that a line names is one of
  // the service's own, and not its main thread, which accepts.
  if (!serviceOnWindows()) {
    const std::string tasks =
        "/proc/" + std::to_string(service_->pid()) + "/task/";
    for (long thread : threads) {
      EXPECT_NE(thread, service_->pid());
      EXPECT_TRUE(std::filesystem::exists(tasks + std::to_string(thread)))
          << thread;
    }
  }

  ASSERT_TRUE(first.send(printRequest()));
  EXPECT_NE(resultOf(first.receiveAll()), "<no result>");
  ASSERT_TRUE(second.send(printRequest()));
  EXPECT_NE(resultOf(second.receiveAll()), "<no result>");
}

}  // namespace
}  // namespace testing_support
