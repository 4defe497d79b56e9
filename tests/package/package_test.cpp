// The Debian package built by CPack from the install rules: what it holds,
// its programs run from an extracted copy, and its systemd unit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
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
           "./usr/share/varnolt/Varnolt.exe.config.example",
           "./usr/share/varnolt/web/index.html",
           "./usr/share/varnolt/web/demo.js",
           "./usr/share/varnolt/web/varnolt.js",
           "./usr/share/varnolt/web/varnolt.d.ts",
           "./usr/lib/systemd/system/varnolt.service",
       }) {
    EXPECT_NE(output_.find(std::string(" ") + path + "\n"), std::string::npos)
        << path << " missing from\n"
        << output_;
  }
  EXPECT_EQ(output_.find("/usr/local"), std::string::npos) << output_;

  std::string unit =
      readFile(installed("/usr/lib/systemd/system/varnolt.service"));
  for (const char* line :
       {"Type=simple\n", "User=varnolt\n",
        "WorkingDirectory=/var/lib/varnolt\n", "ExecStart=/usr/bin/Varnolt\n",
        "Restart=on-failure\n"}) {
    EXPECT_NE(unit.find(line), std::string::npos) << line << " in\n" << unit;
  }
}

// The example configuration, with a port and a working directory of the
// test, serves a print call through the packaged simulator.
TEST_F(PackageTest, ExtractedServicePrintsThroughTheExtractedSimulator) {
  TempDir service;
  TempDir driver;
  int port = freePort();
  std::string config =
      readFile(installed("/usr/share/varnolt/Varnolt.exe.config.example"));
  config = replaceOnce(config, "value=\"8080\"",
                       "value=\"" + std::to_string(port) + "\"");
  config = replaceOnce(config, "workingDir=\"/srv/vesk1\"",
                       "workingDir=\"" + driver.path() + "\"");
  writeFile(service.file("Varnolt.exe.config"), config);

  ChildProcess simulator(installed("/usr/bin/varnolt-driver-simulator"),
                         {"--link", driver.path() + ":1"}, driver.path());
  ASSERT_TRUE(simulator.waitFor(Stream::kOut, "Driver simulator ready"))
      << simulator.output(Stream::kErr);
  ChildProcess varnolt(installed("/usr/bin/Varnolt"), {}, service.path());
  ASSERT_TRUE(varnolt.waitFor(Stream::kErr, "Socket connection successful"))
      << varnolt.output(Stream::kErr) << varnolt.output(Stream::kOut);

  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("A\\nB", 1)))),
            "OK 1\\nA\\nB");
}

// systemd-analyze checks that the binary of ExecStart exists, so it reads a
// copy of the unit that names the extracted binary; every other line is the
// packaged one. Warnings fail the test too.
TEST_F(PackageTest, UnitPassesSystemdAnalyze) {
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

  ChildProcess verify(analyze, {"verify", units.file("varnolt.service")},
                      units.path());
  EXPECT_EQ(verify.waitExit(kToolLimit), 0);
  EXPECT_EQ(verify.output(Stream::kErr) + verify.output(Stream::kOut), "");
}

}  // namespace
}  // namespace testing_support
