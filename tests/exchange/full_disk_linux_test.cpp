// A disk that fills up while a receipt is written, made with a small tmpfs,
// which only Linux mounts this way.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// A tmpfs of `size` mounted over `dir` while the object lives, so that a
// receipt can fill the disk. Mounting needs root.
class SmallDisk final {
 public:
  SmallDisk(const std::string& dir, const std::string& size,
            unsigned long flags = 0)
      : dir_(dir) {
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", flags,
                     ("size=" + size).c_str()) == 0;
    if (!mounted_) failure_ = std::strerror(errno);
  }
  ~SmallDisk() {
    // Detached, since the service still holds the directory open.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& failure() const { return failure_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string failure_;
};

// Printer 1's working directory on a disk of 64 KiB.
class FullDiskTest : public ExchangeTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    std::filesystem::create_directory(workingDir(1));
    disk_ = std::make_unique<SmallDisk>(workingDir(1), "64k");
    if (!disk_->mounted()) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << disk_->failure();
    }
  }

  std::unique_ptr<SmallDisk> disk_;
};

// A receipt cut short by a full disk must not print: the driver gets no
// password file, the cut receipt goes, and the call keeps its result text.
TEST_F(FullDiskTest, ReceiptCutByAFullDiskNeverReachesTheDriver) {
  startService({{1}});
  TempDir journalDir;
  const std::string journal = journalDir.file("journal");
  ASSERT_NE(startSimulator(1, {"--journal", journal}), nullptr);

  EXPECT_EQ(print(std::string(200 * 1024, 'x'), 1),
            "Bad SR_START: " + serviceFile(workingDir(1), "SR_START.001"));
  EXPECT_FALSE(fileExists(file(1, "SR_DATI.001")));
  EXPECT_FALSE(fileExists(file(1, "SR_START.001")));

  // With the cut receipt gone the disk has room again, and the first
  // receipt the driver gets is the next one. Compared whole, shown short:
  // a cut receipt would fill the screen.
  std::string result = print("small", 1);
  EXPECT_TRUE(result == "OK 1\\nsmall") << result.substr(0, 40);
  std::string handedOver = readFile(journal);
  EXPECT_TRUE(handedOver == "001 #1 small\n") << handedOver.substr(0, 40);
}

// A keyed call whose receipt a full disk cut printed nothing, so it keeps
// no result: once the disk has room again, the retry of the same call under
// its key prints, once.
TEST_F(FullDiskTest, AKeyedReceiptCutByAFullDiskPrintsOnItsRetry) {
  const std::string filler = workingDir(1) + "/filler";
  writeFile(filler, std::string(48 * 1024, 'f'));
  startService({{1}});
  TempDir journalDir;
  const std::string journal = journalDir.file("journal");
  ASSERT_NE(startSimulator(1, {"--journal", journal}), nullptr);
  const std::string call =
      httpPost(printEnvelope(std::string(24 * 1024, 'x'), 1),
               "Idempotency-Key: \"full-disk\"\r\n");
  EXPECT_EQ(resultOf(roundTrip(port(), call)),
            "Bad SR_START: " + serviceFile(workingDir(1), "SR_START.001"));
  std::filesystem::remove(filler);
  std::string printed = resultOf(roundTrip(port(), call));
  EXPECT_EQ(printed.substr(0, 8), "OK 1\\nxx");
  EXPECT_EQ(resultOf(roundTrip(port(), call)), printed);
  EXPECT_EQ(readFile(journal).size(),
            std::string("001 #1 \n").size() + 24 * 1024);
}

// A data folder that cannot be written is told at start-up; the service
// serves all the same, printing calls without a key and refusing keyed ones.
TEST_F(ExchangeTest, AReadOnlyDataFolderIsToldAtStartUp) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only disk needs root";
  TempDir data;
  SmallDisk disk(data.path(), "64k", MS_RDONLY);
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs: " << disk.failure();
  }
  startService({{1}}, "",
               {"--data-folder", servicePath(data.path()), "--config",
                serviceFile(dir().path(), "Varnolt.exe.config")});
  ASSERT_NE(startSimulator(1), nullptr);
  EXPECT_TRUE(service().waitFor(
      Stream::kOut,
      serviceText("Key journal Varnolt.keys: cannot be written in the data "
                  "folder; keyed prints are refused until it can, prints "
                  "without a key go on\n")))
      << service().output(Stream::kOut);
  EXPECT_EQ(print("unkeyed", 1), "OK 1\\nunkeyed");
  std::string keyed = roundTrip(port(), httpPost(printEnvelope("keyed", 1),
                                                 "Idempotency-Key: \"k\"\r\n"));
  EXPECT_EQ(keyed.substr(0, keyed.find("\r\n")),
            "HTTP/1.1 503 Service Unavailable");
}

}  // namespace
}  // namespace testing_support
