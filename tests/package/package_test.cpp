// The Debian package built by CPack from the install rules: what it holds,
// its programs run from an extracted copy, its systemd unit, and its life in
// a throw-away root tree: install, upgrade, remove and purge.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/doc_blocks.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

constexpr auto kToolLimit = std::chrono::seconds(100);

// Replaces the one occurrence of `from` in `text`; fails the test when there
// is none.
std::string replaceOnce(std::string text, const std::string& from,
                        const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Builds the package into a directory of its own and extracts it.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run(CPACK_PROGRAM,
                  {"-G", "DEB", "--config", CPACK_CONFIG, "-B", build_.path()}),
              0);
    for (const auto& entry :
         std::filesystem::directory_iterator(build_.path())) {
      if (entry.path().extension() == ".deb") package_ = entry.path().string();
    }
    ASSERT_FALSE(package_.empty()) << "no package in " << build_.path();
    ASSERT_EQ(run(DPKG_DEB_PROGRAM, {"-x", package_, root_.path()}), 0);
  }

  // Builds the package, of `version` unless that is empty, and returns its
  // path; fails the test and returns "" when there is none.
  std::string build(const std::string& version) {
    std::vector<std::string> arguments = {"-G",         "DEB", "--config",
                                          CPACK_CONFIG, "-B",  build_.path()};
    if (!version.empty()) {
      arguments.insert(arguments.end(),
                       {"-D", "CPACK_PACKAGE_VERSION=" + version});
    }
    if (run(CPACK_PROGRAM, arguments) != 0) return "";
    for (const auto& entry :
         std::filesystem::directory_iterator(build_.path())) {
      std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".deb" &&
          (version.empty() ||
           name.find("_" + version + "_") != std::string::npos)) {
        return entry.path().string();
      }
    }
    ADD_FAILURE() << "no package in " << build_.path();
    return "";
  }

  // Runs `program` to its end and returns its exit status; its output is
  // kept in output_.
  int run(const std::string& program, const std::vector<std::string>& args) {
    ChildProcess child(program, args, build_.path());
    int status = child.waitExit(kToolLimit);
    output_ = child.output(Stream::kOut);
    EXPECT_EQ(status, 0) << program << ": " << child.output(Stream::kErr)
                         << output_;
    return status;
  }

  std::string installed(const std::string& path) { return root_.path() + path; }

  TempDir build_;
  TempDir root_;
  std::string package_;
  std::string output_;
};

TEST_F(PackageTest, HoldsTheServiceItsToolsAndItsUnit) {
  ASSERT_EQ(run(DPKG_DEB_PROGRAM, {"--contents", package_}), 0);
  for (const char* path : {
           "./usr/bin/Varnolt",
           "./usr/bin/varnolt-driver-simulator",
           "./usr/share/varnolt/Varnolt.wsdl",
           "./usr/share/varnolt/Varnolt-literal.wsdl",
           "./usr/share/varnolt/web/index.html",
           "./usr/share/varnolt/web/demo.js",
           "./usr/share/varnolt/web/varnolt.js",
           "./usr/share/varnolt/web/varnolt.d.ts",
           "./usr/lib/systemd/system/varnolt.service",
           "./etc/varnolt/Varnolt.exe.config",
       }) {
    EXPECT_NE(output_.find(std::string(" ") + path + "\n"), std::string::npos)
        << path << " missing from\n"
        << output_;
  }
  EXPECT_EQ(output_.find("/usr/local"), std::string::npos) << output_;
  ASSERT_EQ(run(DPKG_DEB_PROGRAM, {"--info", package_, "conffiles"}), 0);
  EXPECT_EQ(output_, "/etc/varnolt/Varnolt.exe.config\n");

  std::string unit =
      readFile(installed("/usr/lib/systemd/system/varnolt.service"));
  for (const char* line :
       {"Type=simple\n", "User=varnolt\n",
        "ExecStart=/usr/bin/Varnolt --config /etc/varnolt/Varnolt.exe.config\n",
        "WorkingDirectory=/var/log/varnolt\n", "StateDirectory=varnolt\n",
        "LogsDirectory=varnolt\n", "Restart=on-failure\n"}) {
    EXPECT_NE(unit.find(line), std::string::npos) << line << " in\n" << unit;
  }
}

// The packaged configuration, with a port and a working directory of the
// test, serves a print call through the packaged simulator, read from where
// the unit names it.
TEST_F(PackageTest, ExtractedServicePrintsThroughTheExtractedSimulator) {
  TempDir logs;
  TempDir driver;
  std::string config = readFile(installed("/etc/varnolt/Varnolt.exe.config"));
  config = replaceOnce(config, "value=\"8080\"", "value=\"0\"");
  config = replaceOnce(config, "workingDir=\"/var/lib/varnolt/com1\"",
                       "workingDir=\"" + driver.path() + "\"");
  writeFile(installed("/etc/varnolt/Varnolt.exe.config"), config);

  ChildProcess simulator(installed("/usr/bin/varnolt-driver-simulator"),
                         {"--link", driver.path() + ":1"}, driver.path());
  ASSERT_TRUE(simulator.waitFor(Stream::kOut, "Driver simulator ready"))
      << simulator.output(Stream::kErr);
  ChildProcess varnolt(
      installed("/usr/bin/Varnolt"),
      {"--config", installed("/etc/varnolt/Varnolt.exe.config")}, logs.path());
  int port = listeningPort(varnolt);
  ASSERT_GT(port, 0) << varnolt.output(Stream::kErr)
                     << varnolt.output(Stream::kOut);
  EXPECT_NE(varnolt.output(Stream::kOut).find("Listening on 127.0.0.1:"),
            std::string::npos);

  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("A\\nB", 1)))),
            "OK 1\\nA\\nB");
  EXPECT_TRUE(fileExists(logs.file("RECV.log")));
}

// systemd-analyze checks that the binary of ExecStart exists, so it reads a
// copy of the unit that names the extracted binary; every other line is the
// packaged one. Warnings fail the test too. The sandbox must rate at most
// 2.5 on systemd's exposure scale, "OK".
TEST_F(PackageTest, UnitPassesSystemdAnalyzeAndIsSandboxed) {
  const std::string analyze = SYSTEMD_ANALYZE_PROGRAM;
  if (analyze.find("NOTFOUND") != std::string::npos) {
    GTEST_SKIP() << "systemd-analyze is not installed";
  }
  std::string unit =
      readFile(installed("/usr/lib/systemd/system/varnolt.service"));
  unit = replaceOnce(unit, "ExecStart=/usr/bin/Varnolt",
                     "ExecStart=" + installed("/usr/bin/Varnolt"));
  TempDir units;
  writeFile(units.file("varnolt.service"), unit);
  // With the drop-in that the guide shows for a driver's working directory.
  std::filesystem::create_directory(units.file("varnolt.service.d"));
  writeFile(units.file("varnolt.service.d/driver.conf"),
            codeBlocks("running-on-linux.md", "The unit", "ini"));

  ChildProcess verify(analyze, {"verify", units.file("varnolt.service")},
                      units.path());
  EXPECT_EQ(verify.waitExit(kToolLimit), 0);
  EXPECT_EQ(verify.output(Stream::kErr) + verify.output(Stream::kOut), "");

  ChildProcess security(analyze,
                        {"security", "--offline=true", "--no-pager",
                         units.file("varnolt.service")},
                        units.path());
  security.waitExit(kToolLimit);
  std::string report = security.output(Stream::kOut);
  std::smatch level;
  ASSERT_TRUE(std::regex_search(
      report, level,
      std::regex(R"(Overall exposure level for varnolt\.service: (\d+\.\d))")))
      << report << security.output(Stream::kErr);
  EXPECT_LE(std::stod(level[1]), 2.5) << report;
}

// dpkg in a root tree of the test's own, its maintainer scripts run outside
// a chroot with DPKG_ROOT naming the tree. dpkg must run as root to give
// the package's files their owners.
class PackageLifeTest : public PackageTest {
 protected:
  void SetUp() override {
    ChildProcess id("/usr/bin/id", {"-u"}, ".");
    id.waitExit(kToolLimit);
    if (id.output(Stream::kOut) != "0\n") {
      GTEST_SKIP() << "dpkg installs only as root";
    }
    PackageTest::SetUp();
    for (const char* dir :
         {"/etc", "/var/lib/dpkg/info", "/var/lib/dpkg/updates", "/var/log"}) {
      std::filesystem::create_directories(tree_.path() + dir);
    }
    writeFile(tree_.file("etc/passwd"), "root:x:0:0:root:/root:/bin/sh\n");
    writeFile(tree_.file("etc/group"), "root:x:0:\n");
    writeFile(tree_.file("etc/shadow"), "root:*:19000:0:99999:7:::\n");
    writeFile(tree_.file("etc/gshadow"), "root:*::\n");
    writeFile(tree_.file("var/lib/dpkg/status"), "");
    writeFile(tree_.file("var/lib/dpkg/available"), "");
  }

  // dpkg with `arguments` on the tree, its standard input empty so that a
  // question would fail it; the tree holds none of the dependencies.
  int dpkg(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"-c",
                                      "exec \"$0\" \"$@\" </dev/null",
                                      "dpkg",
                                      "--root=" + tree_.path(),
                                      "--force-script-chrootless",
                                      "--force-depends"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run("/bin/sh", words);
  }

  std::string inTree(const std::string& path) const {
    return tree_.path() + path;
  }
  bool hasAccount() const {
    return readFile(inTree("/etc/passwd")).find("\nvarnolt:") !=
               std::string::npos &&
           readFile(inTree("/etc/group")).find("\nvarnolt:") !=
               std::string::npos;
  }

  // The number of the tree's account or group `name` (field 3 of its line).
  std::string idIn(const char* file, const std::string& name) const {
    std::string text = "\n" + readFile(inTree(file));
    std::size_t at = text.find("\n" + name + ":");
    if (at == std::string::npos) return "";
    std::size_t begin = text.find(':', text.find(':', at + 1) + 1) + 1;
    return text.substr(begin, text.find(':', begin) - begin);
  }

  // Runs `command` with sh as user `uid` with only the groups `groups`
  // (comma-separated numbers): the kernel checks the tree's files by these
  // numbers as it would the system's. Its exit status.
  int runAs(const std::string& uid, const std::string& groups,
            const std::string& command) {
    std::string primary = groups.substr(0, groups.find(','));
    ChildProcess child(SETPRIV_PROGRAM,
                       {"--reuid=" + uid, "--regid=" + primary,
                        "--groups=" + groups, "/bin/sh", "-c", command},
                       "/");
    return child.waitExit(kToolLimit);
  }

  // A driver's user in the group varnolt-drivers creates and reads the
  // exchange files in the example working directory, and cannot read the
  // configuration; the service, with the groups the unit gives it, reads
  // both the configuration and a reply that the driver left readable by
  // its group alone.
  void expectDriversShareOnlyTheWorkingDirectory() {
    const std::string service = idIn("/etc/passwd", "varnolt");
    const std::string serviceGroup = idIn("/etc/group", "varnolt");
    const std::string drivers = idIn("/etc/group", "varnolt-drivers");
    ASSERT_FALSE(service.empty() || serviceGroup.empty() || drivers.empty())
        << readFile(inTree("/etc/group"));
    const std::string unit =
        readFile(inTree("/usr/lib/systemd/system/varnolt.service"));
    ASSERT_NE(unit.find("\nSupplementaryGroups=varnolt-drivers\n"),
              std::string::npos)
        << unit;
    // Every folder above the tree may be passed through, as / may.
    std::filesystem::permissions(tree_.path(),
                                 std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const std::string config = inTree("/etc/varnolt/Varnolt.exe.config");
    const std::string com1 = inTree("/var/lib/varnolt/com1");
    const std::string driverUser = "64123";
    EXPECT_EQ(runAs(driverUser, drivers,
                    "umask 027 && echo OK > " + com1 + "/SR_OUT.001"),
              0);
    EXPECT_NE(runAs(driverUser, drivers, "cat " + config), 0);
    EXPECT_EQ(runAs(service, serviceGroup + "," + drivers,
                    "cat " + config + " " + com1 + "/SR_OUT.001 && echo R > " +
                        com1 + "/SR_DATI.001"),
              0);
    EXPECT_EQ(runAs(driverUser, drivers,
                    "cat " + com1 + "/SR_DATI.001 && rm " + com1 +
                        "/SR_DATI.001 " + com1 + "/SR_OUT.001"),
              0);
  }

  TempDir tree_;
};

TEST_F(PackageLifeTest, InstallUpgradeRemoveAndPurgeInARootTree) {
  const std::string config = inTree("/etc/varnolt/Varnolt.exe.config");
  const std::string enableLink =
      inTree("/etc/systemd/system/multi-user.target.wants/varnolt.service");

  ASSERT_EQ(dpkg({"--install", package_}), 0);
  EXPECT_TRUE(hasAccount());
  EXPECT_TRUE(fileExists(inTree("/usr/bin/Varnolt")));
  for (const char* dir :
       {"/var/lib/varnolt", "/var/lib/varnolt/com1", "/var/log/varnolt"}) {
    EXPECT_TRUE(std::filesystem::is_directory(inTree(dir))) << dir;
  }
  // The drivers' passwords are for the service's group alone.
  auto configMode = std::filesystem::status(config).permissions();
  EXPECT_EQ(configMode, std::filesystem::perms::owner_read |
                            std::filesystem::perms::owner_write |
                            std::filesystem::perms::group_read);
  ASSERT_NO_FATAL_FAILURE(expectDriversShareOnlyTheWorkingDirectory());

  // As `systemctl enable` does it.
  std::filesystem::create_directories(
      std::filesystem::path(enableLink).parent_path());
  std::filesystem::create_symlink("/usr/lib/systemd/system/varnolt.service",
                                  enableLink);
  writeFile(config, readFile(config) + "<!-- the shop's own -->\n");
  writeFile(inTree("/var/log/varnolt/TEST.log"), "a log line\n");

  // An upgrade keeps the edited configuration without asking, since the
  // package's own did not change.
  std::string upgrade = build("1.0.1");
  ASSERT_FALSE(upgrade.empty());
  ASSERT_EQ(dpkg({"--install", upgrade}), 0) << output_;
  EXPECT_NE(readFile(config).find("the shop's own"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(config).permissions(), configMode);

  // Removing leaves the configuration, the account, the data and the logs.
  ASSERT_EQ(dpkg({"--remove", "varnolt"}), 0);
  EXPECT_FALSE(fileExists(inTree("/usr/bin/Varnolt")));
  EXPECT_NE(readFile(config).find("the shop's own"), std::string::npos);
  EXPECT_TRUE(hasAccount());
  EXPECT_TRUE(std::filesystem::is_directory(inTree("/var/lib/varnolt/com1")));
  EXPECT_TRUE(fileExists(inTree("/var/log/varnolt/TEST.log")));

  // Purging removes them all, and the enable link.
  ASSERT_EQ(dpkg({"--purge", "varnolt"}), 0);
  EXPECT_FALSE(std::filesystem::exists(inTree("/etc/varnolt")));
  EXPECT_FALSE(hasAccount());
  EXPECT_EQ(readFile(inTree("/etc/shadow")).find("varnolt"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(inTree("/var/lib/varnolt")));
  EXPECT_FALSE(std::filesystem::exists(inTree("/var/log/varnolt")));
  EXPECT_FALSE(std::filesystem::is_symlink(enableLink));
}

}  // namespace
}  // namespace testing_support
