// The Windows installer under Wine, through the real artefacts: msiexec
// installs, upgrades and removes Varnolt-VERSION.msi of the Windows build,
// the service control manager runs the installed service, and the Linux
// driver simulator answers for the printer. The tests share the Wine
// prefix's one service, so CTest runs them one at a time; each starts and
// ends with nothing installed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

constexpr auto kInstallLimit = std::chrono::seconds(90);
constexpr char kStateLimitMs[] = "60000";

struct WineRun {
  int status;
  std::string out;
  std::string err;
};

// A Windows program run under the Wine loader of the service's command.
WineRun wine(const std::vector<std::string>& arguments) {
  TempDir dir;
  auto program =
      startCommand({serviceCommand().front()}, arguments, dir.path());
  int status = program->waitExit(kInstallLimit);
  return {status, program->output(Stream::kOut), program->output(Stream::kErr)};
}

std::string windowsBuildFile(const std::string& name) {
  return std::string(VARNOLT_WINDOWS_BUILD_DIR) + "/" + name;
}

// The prefix's C: drive.
fs::path driveC() { return fs::path(std::getenv("WINEPREFIX")) / "drive_c"; }
fs::path programFolder() { return driveC() / "Program Files" / "Varnolt"; }
fs::path dataFolder() { return driveC() / "ProgramData" / "Varnolt"; }

std::string msiOfThisBuild() {
  return servicePath(windowsBuildFile("Varnolt-" VARNOLT_VERSION ".msi"));
}

// Waits until the service is in `state`; its status line "STATE
// WIN32_EXIT_CODE SERVICE_EXIT_CODE", or the helper's failure.
std::string awaitState(const std::string& state,
                       const std::string& limitMs = kStateLimitMs) {
  WineRun run = wine({servicePath(windowsBuildFile("tests/service_state.exe")),
                      "Varnolt", state, limitMs});
  return run.status == 0 ? run.out.substr(0, run.out.find('\r'))
                         : "failed: " + run.err;
}

std::string readText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Whether the service's log shows `text` within `limit`. The log is a file
// that tells no one of its growth, so it is read again every tenth of a
// second.
bool logShows(const std::string& text,
              std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    if (readText(dataFolder() / "Varnolt.log").find(text) !=
        std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// What the service manager holds of the service: service_config.exe's
// lines, or the helper's failure.
std::string serviceConfig() {
  WineRun run = wine(
      {servicePath(windowsBuildFile("tests/service_config.exe")), "Varnolt"});
  return run.status == 0 ? run.out : "failed: " + run.err;
}

// A listener of another program on 127.0.0.1:`port`, as a connection of the
// service's last run holds the port, until release().
class PortHolder final {
 public:
  explicit PortHolder(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    held_ =
        fd_ >= 0 &&
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(fd_, 1) == 0;
  }
  ~PortHolder() { release(); }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

  bool held() const { return held_; }
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

class WindowsInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A run that failed half-way may have left them.
    wine({"msiexec", "/x", msiOfThisBuild(), "/qn"});
    fs::remove_all(dataFolder());
    fs::create_directory(printerDir_);
  }

  void TearDown() override {
    wine({"msiexec", "/x", msiOfThisBuild(), "/qn"});
    fs::remove_all(dataFolder());
  }

  // The configuration of the test's printer on the test's port, written
  // into the data folder before the installer runs.
  std::string writeConfig(const std::string& workingDir, int waitTimeout,
                          const std::string& serverAddress = "127.0.0.1") {
    fs::create_directories(dataFolder());
    std::string xml = multiInstanceConfig(
        port_, {{1, workingDir, "secret", waitTimeout}},
        "    <ServerAddress value=\"" + serverAddress + "\"/>\n");
    std::ofstream(dataFolder() / "Varnolt.exe.config", std::ios::binary) << xml;
    return xml;
  }

  void install(const std::string& msi) {
    WineRun run = wine({"msiexec", "/i", msi, "/qn"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }

  std::string printOn(int printer, const std::string& ticket) {
    return resultOf(roundTrip(port_, httpPost(printEnvelope(ticket, printer))));
  }

  TempDir dir_;
  std::string printerDir_ = dir_.file("printer1");
  int port_ = freePort();
};

TEST_F(WindowsInstallerTest, InstallsTheServiceThatStartsAndServes) {
  std::string config = writeConfig(printerDir_, 10000);
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));

  for (const char* name :
       {"Varnolt.exe", "Varnolt.wsdl", "Varnolt.exe.config.example"}) {
    EXPECT_TRUE(fs::exists(programFolder() / name)) << name;
  }
  // The simulator is a feature of its own, not installed unless asked for.
  EXPECT_FALSE(fs::exists(programFolder() / "driver_simulator.exe"));
  // A configuration already there stays as it is.
  EXPECT_EQ(readText(dataFolder() / "Varnolt.exe.config"), config);

  EXPECT_EQ(awaitState("running"), "4 0 0");
  WineRun query = wine({"sc", "query", "Varnolt"});
  EXPECT_NE(query.out.find("RUNNING"), std::string::npos) << query.out;
  auto driver = startDriverSimulator(simulatorLink(printerDir_, 1));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(printOn(1, "installed"), "OK 1\\ninstalled");
  // The service's console lines go to its log, as the console shows them.
  std::string log = readText(dataFolder() / "Varnolt.log");
  EXPECT_NE(log.find("Socket connection successful"), std::string::npos) << log;

  // The argument that tells the program it runs as the service, after the
  // program's path (which Wine's installer does not quote).
  std::string registered = serviceConfig();
  EXPECT_NE(registered.find("\\Varnolt\\Varnolt.exe"), std::string::npos)
      << registered;
  EXPECT_NE(registered.find(" --service\r\n"), std::string::npos) << registered;
}

// --set-up-service asks for the time of the stop at a shutdown and for
// restarts after a failure. Wine's manager keeps the pre-shutdown time-out
// and gives it back; the failure-actions flag it neither takes nor gives
// (ChangeServiceConfig2 refuses it, QueryServiceConfig2 refuses that level
// with ERROR_INVALID_LEVEL), so the flag itself is for a real till to show.
TEST_F(WindowsInstallerTest,
       SetUpAsksForTheShutdownTimeAndRestartsAfterFailures) {
  writeConfig(printerDir_, 10000);
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));
  ASSERT_EQ(awaitState("running"), "4 0 0");

  std::string config = serviceConfig();
  EXPECT_NE(config.find("preshutdown 40000\r\n"), std::string::npos) << config;
  WineRun setUp = wine({servicePath((programFolder() / "Varnolt.exe").string()),
                        "--set-up-service"});
  EXPECT_EQ(setUp.status, 0) << setUp.err;
  EXPECT_NE(setUp.out.find("Service Varnolt has 40 s to stop at a shutdown"),
            std::string::npos)
      << setUp.out;
  // Wine refuses the flag (ERROR_INVALID_PARAMETER), and the set-up says so
  // and goes on: a service that is not restarted after a failure serves.
  EXPECT_NE(
      setUp.err.find("Unable to have service Varnolt restart after a failure. "
                     "GLE=87"),
      std::string::npos)
      << setUp.err;
}

TEST_F(WindowsInstallerTest, WritesTheExampleConfigurationOnlyWhereNoneIs) {
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));

  std::string example = readText(dataFolder() / "Varnolt.exe.config");
  EXPECT_EQ(example, readText(programFolder() / "Varnolt.exe.config.example"));
  EXPECT_NE(example.find("<ServerAddress value=\"127.0.0.1\"/>"),
            std::string::npos)
      << example;
}

// A stop lets the call whose receipt the driver has finish, and begins no
// other exchange.
TEST_F(WindowsInstallerTest, NetStopDuringACallLetsItFinishAndEndsWithZero) {
  writeConfig(printerDir_, 60000);
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));
  ASSERT_EQ(awaitState("running"), "4 0 0");
  // The test answers in the driver's place, once the stop has begun.
  auto driver = startDriverSimulator([&] {
    std::vector<std::string> arguments = simulatorLink(printerDir_, 1);
    arguments.push_back("--silent");
    return arguments;
  }());
  ASSERT_NE(driver, nullptr);

  Connection first(port_);
  first.send(httpPost(printEnvelope("first", 1)));
  ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));
  Connection queued(port_);
  queued.send(httpPost(printEnvelope("queued", 1)));
  // Connections are accepted in the order they came: once a later one is
  // answered, the queued one is being served.
  EXPECT_EQ(printOn(2, "later"), "Bad Com: 002");

  auto netStop = startCommand({serviceCommand().front()},
                              {"net", "stop", "Varnolt"}, dir_.path());
  ASSERT_EQ(awaitState("stop_pending").substr(0, 2), "3 ");
  EXPECT_FALSE(connects("127.0.0.1", port_));
  std::ofstream(printerDir_ + "/SR_OUT.001", std::ios::binary)
      << "OK 1\r\nfirst";
  std::ofstream(printerDir_ + "/ZADUVUZ.001", std::ios::binary).close();

  EXPECT_EQ(resultOf(first.receiveAll()), "OK 1\\nfirst");
  EXPECT_EQ(resultOf(queued.receiveAll()), "ERROR: Vesk not ready!");
  EXPECT_EQ(netStop->waitExit(kInstallLimit), 0)
      << netStop->output(Stream::kOut);
  EXPECT_EQ(awaitState("stopped"), "1 0 0");
  WineRun query = wine({"sc", "query", "Varnolt"});
  EXPECT_NE(query.out.find("STOPPED"), std::string::npos) << query.out;
}

TEST_F(WindowsInstallerTest, StartUpFailureStopsWithTheExitStatusAsItsCode) {
  writeConfig(dir_.file("missing"), 10000);
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));

  // ERROR_SERVICE_SPECIFIC_ERROR, and the code of a start-up failure, the
  // status a console run ends with.
  EXPECT_EQ(awaitState("stopped"), "1 1066 1");
  WineRun query = wine({"sc", "query", "Varnolt"});
  EXPECT_NE(query.out.find("SERVICE_EXIT_CODE  : 1 "), std::string::npos)
      << query.out;
  std::string log = readText(dataFolder() / "Varnolt.log");
  EXPECT_NE(
      log.find("Unable to open directory " + servicePath(dir_.file("missing"))),
      std::string::npos)
      << log;
}

// At boot the network may get its address only after the service has
// started: a configured address that is not up is waited for, the service
// running meanwhile, so that the manager's start lock is free, and only after
// that is it a start-up failure.
TEST_F(WindowsInstallerTest, AddressNotUpYetIsWaitedForWithinItsBound) {
  writeConfig(printerDir_, 10000, "10.254.254.254");
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));

  EXPECT_EQ(awaitState("running"), "4 0 0");
  EXPECT_TRUE(logShows("Address 10.254.254.254 is not this machine's yet"));
  EXPECT_EQ(awaitState("stopped", "150000"), "1 1066 1");
}

TEST_F(WindowsInstallerTest, StopDuringTheAddressWaitEndsTheServiceAtOnce) {
  writeConfig(printerDir_, 10000, "10.254.254.254");
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));
  ASSERT_EQ(awaitState("running"), "4 0 0");
  ASSERT_TRUE(logShows("is not this machine's yet"));

  auto started = std::chrono::steady_clock::now();
  WineRun netStop = wine({"net", "stop", "Varnolt"});
  EXPECT_EQ(netStop.status, 0) << netStop.out << netStop.err;
  EXPECT_EQ(awaitState("stopped", "20000"), "1 0 0");
  // Well within the address wait's minute.
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(30));
  EXPECT_TRUE(logShows("Stopped"));
}

// Restarted at once, after a crash or by the recovery actions, the service
// may find its port still held by a connection of its last run: it tries
// again until the port is free, and then serves.
TEST_F(WindowsInstallerTest, PortStillHeldAtStartIsBoundOnceFree) {
  writeConfig(printerDir_, 10000);
  PortHolder lastRun(port_);
  ASSERT_TRUE(lastRun.held());
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));
  ASSERT_TRUE(logShows("Port " + std::to_string(port_) + " is still in use"));
  EXPECT_EQ(awaitState("running"), "4 0 0");

  lastRun.release();
  ASSERT_TRUE(logShows("Socket connection successful"));
  auto driver = startDriverSimulator(simulatorLink(printerDir_, 1));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(printOn(1, "rebound"), "OK 1\\nrebound");
}

TEST_F(WindowsInstallerTest, UpgradeKeepsConfigurationAndLogsAndUninstallToo) {
  std::string config = writeConfig(printerDir_, 10000);
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));
  ASSERT_EQ(awaitState("running"), "4 0 0");
  auto driver = startDriverSimulator(simulatorLink(printerDir_, 1));
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(printOn(1, "before"), "OK 1\\nbefore");

  // The next version: the same programs under a higher version number.
  std::string nextMsi = dir_.file("Varnolt-next.msi");
  auto wixl = std::make_unique<ChildProcess>(
      WIXL_PROGRAM,
      std::vector<std::string>{
          "-a", "x64", "-D", "Version=" VARNOLT_NEXT_VERSION, "-D",
          "ProductCode=" VARNOLT_NEXT_PRODUCT_CODE, "-D",
          "UpgradeCode=" VARNOLT_UPGRADE_CODE, "-D", "IconFile=../Varnolt.ico",
          "-D", "HelpLink=https://help.example/", "-D",
          "AboutLink=https://about.example/", "-o", nextMsi, VARNOLT_WXS_FILE},
      windowsBuildFile("packaging/windows/Varnolt"));
  ASSERT_EQ(wixl->waitExit(kInstallLimit), 0) << wixl->output(Stream::kErr);
  ASSERT_NO_FATAL_FAILURE(install(servicePath(nextMsi)));

  EXPECT_EQ(awaitState("running"), "4 0 0");
  EXPECT_EQ(readText(dataFolder() / "Varnolt.exe.config"), config);
  EXPECT_NE(readText(dataFolder() / "RECV.log").find("before"),
            std::string::npos);
  EXPECT_EQ(printOn(1, "after"), "OK 2\\nafter");

  WineRun uninstall = wine({"msiexec", "/x", servicePath(nextMsi), "/qn"});
  ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
  EXPECT_FALSE(fs::exists(programFolder() / "Varnolt.exe"));
  WineRun query = wine({"sc", "query", "Varnolt"});
  EXPECT_EQ(query.out.find("SERVICE_NAME"), std::string::npos) << query.out;
  EXPECT_EQ(readText(dataFolder() / "Varnolt.exe.config"), config);
  EXPECT_NE(readText(dataFolder() / "RECV.log").find("after"),
            std::string::npos);
}

}  // namespace
}  // namespace testing_support
