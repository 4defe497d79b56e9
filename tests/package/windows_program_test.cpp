// Varnolt.exe and its installer as files, read with mingw-w64's objdump and
// msitools' msiinfo: what Windows learns of the program before it runs it,
// and what Apps and Features shows of the installed product.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

std::string windowsBuildFile(const std::string& name) {
  return std::string(VARNOLT_WINDOWS_BUILD_DIR) + "/" + name;
}

// Standard output of `program` with `arguments`, or "failed: " and its
// standard error.
std::string outputOf(const std::string& program,
                     const std::vector<std::string>& arguments) {
  TempDir dir;
  auto child = std::make_unique<ChildProcess>(program, arguments, dir.path());
  int status = child->waitExit(std::chrono::seconds(60));
  return status == 0 ? child->output(Stream::kOut)
                     : "failed: " + child->output(Stream::kErr);
}

std::string bytesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The same sources build the same file: no link time in the header. Its
// manifest runs it with its starter's rights, for Windows 7 to 11, with long
// paths; its code checks its stack frames (the canary's guard and failure
// routine are linked in) and, where sizes are known, its copies.
TEST(WindowsProgramTest, ProgramHasNoTimeStampItsManifestAndStackChecks) {
  std::string exe = windowsBuildFile("Varnolt.exe");
  std::string headers = outputOf(OBJDUMP_PROGRAM, {"-p", exe});
  EXPECT_NE(headers.find("Time/Date\t\tThu Jan  1 00:00:00 1970"),
            std::string::npos)
      << headers.substr(0, 2000);

  std::string bytes = bytesOf(exe);
  for (const char* part :
       {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
        ">true</longPathAware>"}) {
    EXPECT_NE(bytes.find(part), std::string::npos) << part;
  }

  std::string symbols = outputOf(OBJDUMP_PROGRAM, {"-t", exe});
  for (const char* symbol :
       {" __stack_chk_fail\n", " __stack_chk_guard\n", "_chk\n"}) {
    EXPECT_NE(symbols.find(symbol), std::string::npos) << symbol;
  }
}

// Windows Installer compares the program's version with an installed one's;
// Apps and Features shows the icon and the links, and no Change button.
TEST(WindowsProgramTest, InstallerHasTheProgramsVersionIconAndLinks) {
  std::string msi = windowsBuildFile("Varnolt-" VARNOLT_VERSION ".msi");
  std::string files = outputOf(MSIINFO_PROGRAM, {"export", msi, "File"});
  EXPECT_NE(files.find("\tVarnolt.exe\t"), std::string::npos) << files;
  EXPECT_NE(files.find("\t" VARNOLT_VERSION ".0\t1033\t"), std::string::npos)
      << files;

  std::string properties =
      outputOf(MSIINFO_PROGRAM, {"export", msi, "Property"});
  for (const char* row : {"ARPPRODUCTICON\tVarnolt.ico", "ARPHELPLINK\thttp",
                          "ARPURLINFOABOUT\thttp", "ARPNOMODIFY\t1"}) {
    EXPECT_NE(properties.find(row), std::string::npos) << properties;
  }
  std::string streams = outputOf(MSIINFO_PROGRAM, {"streams", msi});
  EXPECT_NE(streams.find("Icon.Varnolt.ico"), std::string::npos) << streams;
  std::string service =
      outputOf(MSIINFO_PROGRAM, {"export", msi, "ServiceInstall"});
  EXPECT_NE(service.find("\tLocalSystem\t\t--service\t"), std::string::npos)
      << service;
}

}  // namespace
}  // namespace testing_support
