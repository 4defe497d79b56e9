// Under the usual umask 022 the files the service creates are not readable
// by every local user: its logs and key journal are its own account's
// alone, and the
// request files, which hold the receipt and the driver's password, stay
// with the account and its group, where a driver may run. A working
// directory that others may read is named on the console at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

unsigned modeOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0xFFFF;
  return status.st_mode & 07777;
}

TEST(FileModesTest, CreatedFilesAreNotReadableByOthersUnderUmask022) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "on Windows new files take their folder's access "
                    "control list, which Wine does not keep";
  }
  TempDir dir;
  std::string printer = dir.file("printer1");
  std::filesystem::create_directory(printer);
  std::filesystem::permissions(printer, std::filesystem::perms(0755));
  int port = freePort();
  // No driver answers, so the request files stay as the service left them.
  writeConfig(dir, multiInstanceConfig(port, {{1, printer, "secret", 300}}));
  auto service = startServiceFromShell(dir, "umask 022; exec \"$0\" \"$@\"");
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);

  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("A", 1)))),
            "ERROR: Vesk not ready!");

  // A keyed call creates the key journal, which holds the drivers' replies.
  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("B", 1),
                                              "Idempotency-Key: \"k\"\r\n"))),
            "ERROR: Vesk not ready!");

  for (const char* own : {"RECV.log", "SENT.log", "TEST.log", "Varnolt.keys"}) {
    EXPECT_EQ(modeOf(dir.file(own)), 0600u) << own;
  }
  // Created 0660, which the umask narrows to 0640.
  for (const char* request : {"SR_DATI.001", "SR_START.001"}) {
    EXPECT_EQ(modeOf(printer + "/" + request), 0640u) << request;
  }
  EXPECT_NE(service->output(Stream::kErr)
                .find("Warning: other users may read the working directory " +
                      printer + " (mode 0755)\n"),
            std::string::npos)
      << service->output(Stream::kErr);
}

TEST(FileModesTest, WorkingDirectoryOfOwnerAndGroupIsNotWarnedAbout) {
  TempDir dir;
  std::string printer = dir.file("printer1");
  std::filesystem::create_directory(printer);
  std::filesystem::permissions(printer, std::filesystem::perms(0750));
  writeConfig(dir, multiInstanceConfig(freePort(), {{1, printer}}));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->output(Stream::kErr).find("Warning"), std::string::npos)
      << service->output(Stream::kErr);
}

}  // namespace
}  // namespace testing_support
