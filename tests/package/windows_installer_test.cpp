// The Windows installer under Wine, through the real artefacts: msiexec
// installs, upgrades and removes Varnolt-VERSION.msi of the Windows build,
// the service control manager runs the installed service, and the Linux
// driver simulator answers for the printer. The tests share the Wine
// prefix's one service, so CTest runs them one at a time; each starts and
// ends with nothing installed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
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

// Every line of the service's log begins with the local time it was
// written at, to the millisecond and with the zone's offset, and a blank.
void expectEveryLineStamped(const std::string& log) {
  static const std::regex stamped(
      R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d \S.*\r?$)");
  std::istringstream lines(log);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(std::regex_match(line, stamped)) << line;
  }
  EXPECT_GT(count, 0);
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
    forgetSetUp();
    fs::create_directory(printerDir_);
  }

  void TearDown() override {
    wine({"msiexec", "/x", msiOfThisBuild(), "/qn"});
    forgetSetUp();
  }

  // What the set-up leaves beside the installed files: the data folder and
  // the chosen account.
  static void forgetSetUp() {
    fs::remove_all(dataFolder());
    wine({"reg", "delete", "HKLM\\SOFTWARE\\Varnolt", "/f"});
  }

  // The last line of setup.log that holds `text`, without its time; empty
  // when none does.
  static std::string setUpLine(const std::string& text) {
    std::string log = readText(dataFolder() / "setup.log");
    size_t at = log.rfind(text);
    if (at == std::string::npos) return "";
    size_t begin = log.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    size_t end = log.find('\r', at);
    // "2027-01-03T12:00:00Z " comes first.
    return log.substr(begin + 21, end - begin - 21);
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

  // The next version: the same programs under a higher version number.
  std::string buildNextMsi() {
    std::string nextMsi = dir_.file("Varnolt-next.msi");
    auto wixl = std::make_unique<ChildProcess>(
        WIXL_PROGRAM,
        std::vector<std::string>{
            "-a", "x64", "-D", "Version=" VARNOLT_NEXT_VERSION, "-D",
            "ProductCode=" VARNOLT_NEXT_PRODUCT_CODE, "-D",
            "UpgradeCode=" VARNOLT_UPGRADE_CODE, "-D",
            "IconFile=../Varnolt.ico", "-D", "HelpLink=https://help.example/",
            "-D", "AboutLink=https://about.example/", "-o", nextMsi,
            VARNOLT_WXS_FILE},
        windowsBuildFile("packaging/windows/Varnolt"));
    EXPECT_EQ(wixl->waitExit(kInstallLimit), 0) << wixl->output(Stream::kErr);
    return nextMsi;
  }

  std::string printOn(int printer, const std::string& ticket) {
    return resultOf(roundTrip(port_, httpPost(printEnvelope(ticket, printer))));
  }

  TempDir dir_;
  std::string printerDir_ = dir_.file("printer1");
  int port_ = freePort();
};

// The portable zip holds what the installer installs, in one folder.
TEST(WindowsZipTest, HoldsTheProgramsTheDescriptionsAndTheWebLibrary) {
  TempDir dir;
  ChildProcess list(
      SYSTEM_PYTHON3,
      {"-c",
       "import sys, zipfile\n"
       "print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))",
       windowsBuildFile("Varnolt-" VARNOLT_VERSION ".zip")},
      dir.path());
  ASSERT_EQ(list.waitExit(std::chrono::seconds(30)), 0)
      << list.output(Stream::kErr);
  std::string names = list.output(Stream::kOut);
  for (const char* name :
       {"Varnolt/Varnolt.exe", "Varnolt/driver_simulator.exe",
        "Varnolt/Varnolt.wsdl", "Varnolt/Varnolt-literal.wsdl",
        "Varnolt/Varnolt.exe.config.example", "Varnolt/README.txt",
        "Varnolt/web/varnolt.js", "Varnolt/web/varnolt.d.ts",
        "Varnolt/web/package.json"}) {
    EXPECT_NE(names.find(std::string(name) + "\n"), std::string::npos)
        << name << " not in " << names;
  }
}

TEST_F(WindowsInstallerTest, InstallsTheServiceThatStartsAndServes) {
  std::string config = writeConfig(printerDir_, 10000);
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));

  for (const char* name :
       {"Varnolt.exe", "Varnolt.wsdl", "Varnolt-literal.wsdl",
        "Varnolt.exe.config.example", "web/varnolt.js", "web/varnolt.d.ts",
        "web/package.json"}) {
    EXPECT_TRUE(fs::exists(programFolder() / name)) << name;
  }
  EXPECT_EQ(readText(programFolder() / "web" / "varnolt.js"),
            readText(VARNOLT_WEB_DIR "/varnolt.js"));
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
  expectEveryLineStamped(log);

  // What the set-up did, as Windows Installer shows none of it. The folder
  // the test made is taken over; Wine's manager keeps the account but no
  // service SID type or privileges.
  EXPECT_NE(setUpLine("Data folder C:\\ProgramData\\Varnolt taken over by "
                      "administrators"),
            "");
  EXPECT_EQ(setUpLine("Service Varnolt runs as"),
            "Service Varnolt runs as NT SERVICE\\Varnolt, service SID "
            "unknown, privileges unknown");
  EXPECT_EQ(setUpLine("Working directory"),
            "Working directory " + servicePath(printerDir_) +
                ": NT SERVICE\\Varnolt may change its files");
  EXPECT_EQ(setUpLine("Set-up done"), "Set-up done");
  // The event source names the installed program as its message file (Wine
  // keeps the entries but shows them nowhere).
  WineRun source = wine({"reg", "query",
                         "HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\"
                         "Application\\Varnolt",
                         "/v", "EventMessageFile"});
  EXPECT_NE(source.out.find("C:\\Program Files\\Varnolt\\Varnolt.exe"),
            std::string::npos)
      << source.out << source.err;

  // The argument that tells the program it runs as the service, after the
  // program's path (which Wine's installer does not quote).
  std::string registered = serviceConfig();
  EXPECT_NE(registered.find("\\Varnolt\\Varnolt.exe"), std::string::npos)
      << registered;
  EXPECT_NE(registered.find(" --service\r\n"), std::string::npos) << registered;
}

// Run by hand, as a shop without the installer does: a failing set-up says
// why in setup.log and ends with the status of its step.
TEST_F(WindowsInstallerTest, FailingSetUpSaysWhyInItsLog) {
  // The build tree's Varnolt.exe has no example configuration beside it to
  // write into the new data folder.
  ASSERT_FALSE(fs::exists(windowsBuildFile("Varnolt.exe.config.example")));
  WineRun run =
      wine({servicePath(windowsBuildFile("Varnolt.exe")), "--set-up-service"});
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  std::string failure =
      setUpLine("Unable to write C:\\ProgramData\\Varnolt\\Varnolt.exe.config");
  EXPECT_NE(failure, "") << readText(dataFolder() / "setup.log");
  EXPECT_NE(run.err.find(failure), std::string::npos) << run.err;
  EXPECT_EQ(setUpLine("Set-up done"), "");

  WineRun unknown = wine({servicePath(windowsBuildFile("Varnolt.exe")),
                          "--set-up-service", "--service-account", "Guest"});
  EXPECT_EQ(unknown.status, 6);
  EXPECT_NE(unknown.err.find("Unknown service account Guest"),
            std::string::npos)
      << unknown.err;
}

// The SHA-1 thumbprint of the PEM certificate at `path`, in upper-case hex:
// the name of its key in a certificate store of the registry.
std::string thumbprint(const fs::path& path) {
  std::string pem = readText(path);
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (certificate == nullptr ||
      X509_digest(certificate, EVP_sha1(), digest, &length) != 1) {
    X509_free(certificate);
    return "<unreadable>";
  }
  X509_free(certificate);
  std::string hex;
  for (unsigned int at = 0; at < length; ++at) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", digest[at]);
    hex += pair;
  }
  return hex;
}

// The installed program makes the till's certificate in the service's data
// folder, and the set-up puts the shop authority into the machine's trusted
// roots when asked.
TEST_F(WindowsInstallerTest,
       MakesTheCertificateAndTrustsItsAuthorityWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));
  std::string program = servicePath((programFolder() / "Varnolt.exe").string());
  WineRun made = wine({program, "--make-certificate", "till1"});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  for (const char* file :
       {"till.pem", "till.key", "shop-ca.pem", "shop-ca.key"}) {
    EXPECT_TRUE(fs::exists(dataFolder() / file)) << file;
  }
  std::string authority = "C:\\ProgramData\\Varnolt\\shop-ca.pem";
  EXPECT_NE(made.out.find("certutil -addstore -f Root \"" + authority + "\""),
            std::string::npos)
      << made.out;

  WineRun setUp = wine({program, "--set-up-service", "--trust-ca", authority});
  EXPECT_EQ(setUp.status, 0) << setUp.out << setUp.err;
  EXPECT_NE(setUp.out.find("Certificate authority " + authority +
                           " trusted by this machine"),
            std::string::npos)
      << setUp.out;
  std::string key =
      "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" +
      thumbprint(dataFolder() / "shop-ca.pem");
  WineRun query = wine({"reg", "query", key});
  EXPECT_EQ(query.status, 0) << key << query.out << query.err;
  wine({"reg", "delete", key, "/f"});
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
  // Wine refuses the flag (ChangeServiceConfig2W with ERROR_INVALID_LEVEL),
  // and the set-up says so and goes on: a service that is not restarted
  // after a failure serves.
  EXPECT_NE(
      setUp.err.find("Unable to have service Varnolt restart after a failure. "
                     "GLE=124"),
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
  expectEveryLineStamped(log);
}

// A start-up failure's text ends its line in the log, so that the next
// start's failure stands on a line of its own.
TEST_F(WindowsInstallerTest, EachStartUpFailureEndsItsLineInTheLog) {
  fs::create_directories(dataFolder());
  std::ofstream(dataFolder() / "Varnolt.exe.config", std::ios::binary)
      << "not xml";
  ASSERT_NO_FATAL_FAILURE(install(msiOfThisBuild()));
  EXPECT_EQ(awaitState("stopped"), "1 1066 1");
  wine({"net", "start", "Varnolt"});
  EXPECT_EQ(awaitState("stopped"), "1 1066 1");
  std::string log = readText(dataFolder() / "Varnolt.log");
  const std::string failure = "Couldn't load Varnolt.exe.config";
  std::size_t first = log.find(failure);
  ASSERT_NE(first, std::string::npos) << log;
  std::size_t second = log.find(failure, first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  // The second failure's text begins its own line, right after the line's
  // time stamp, which holds no space but the one that ends it.
  std::size_t lineStart = log.rfind('\n', second);
  ASSERT_NE(lineStart, std::string::npos) << log;
  EXPECT_EQ(log.substr(lineStart - 1, 2), "\r\n") << log;
  EXPECT_EQ(log.find(' ', lineStart + 1) + 1, second) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << log;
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
  // An account chosen by hand stays through the upgrade.
  WineRun localSystem =
      wine({servicePath((programFolder() / "Varnolt.exe").string()),
            "--set-up-service", "--service-account", "LocalSystem"});
  ASSERT_EQ(localSystem.status, 0) << localSystem.out << localSystem.err;
  ASSERT_EQ(setUpLine("Service Varnolt runs as").substr(0, 35),
            "Service Varnolt runs as LocalSystem");

  std::string nextMsi;
  ASSERT_NO_FATAL_FAILURE(nextMsi = buildNextMsi());
  ASSERT_NO_FATAL_FAILURE(install(servicePath(nextMsi)));

  EXPECT_EQ(awaitState("running"), "4 0 0");
  EXPECT_EQ(readText(dataFolder() / "Varnolt.exe.config"), config);
  EXPECT_NE(readText(dataFolder() / "RECV.log").find("before"),
            std::string::npos);
  EXPECT_EQ(printOn(1, "after"), "OK 2\\nafter");
  EXPECT_EQ(setUpLine("Service Varnolt runs as").substr(0, 35),
            "Service Varnolt runs as LocalSystem");

  WineRun uninstall = wine({"msiexec", "/x", servicePath(nextMsi), "/qn"});
  ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
  EXPECT_FALSE(fs::exists(programFolder() / "Varnolt.exe"));
  WineRun query = wine({"sc", "query", "Varnolt"});
  EXPECT_EQ(query.out.find("SERVICE_NAME"), std::string::npos) << query.out;
  EXPECT_EQ(readText(dataFolder() / "Varnolt.exe.config"), config);
  EXPECT_NE(readText(dataFolder() / "RECV.log").find("after"),
            std::string::npos);
}

// After an upgrade the older MSI names a product that is gone: it removes
// nothing and fails, which /qn shows only in its status (1605,
// ERROR_UNKNOWN_PRODUCT, on Windows; Wine's msiexec gives another). That the
// upgrade carries the simulator's feature state over, Wine's installer does
// not show: it installs the features of the command line only.
TEST_F(WindowsInstallerTest, AfterAnUpgradeTheOlderMsiRemovesNothing) {
  WineRun withSimulator = wine({"msiexec", "/i", msiOfThisBuild(),
                                "ADDLOCAL=Service,DriverSimulator", "/qn"});
  ASSERT_EQ(withSimulator.status, 0) << withSimulator.out << withSimulator.err;
  ASSERT_TRUE(fs::exists(programFolder() / "driver_simulator.exe"));
  std::string nextMsi = buildNextMsi();
  ASSERT_NO_FATAL_FAILURE(install(servicePath(nextMsi)));

  WineRun older = wine({"msiexec", "/x", msiOfThisBuild(), "/qn"});
  EXPECT_NE(older.status, 0) << older.out << older.err;
  EXPECT_TRUE(fs::exists(programFolder() / "Varnolt.exe"));
  WineRun uninstall = wine({"msiexec", "/x", servicePath(nextMsi), "/qn"});
  EXPECT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
  EXPECT_FALSE(fs::exists(programFolder() / "Varnolt.exe"));
}

}  // namespace
}  // namespace testing_support
