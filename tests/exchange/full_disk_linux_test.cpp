// A disk that fills up while a receipt is written, made with a small tmpfs,
// which only Linux mounts this way.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/exchange_fixture.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// A tmpfs of `size` mounted over `dir` while the object lives, so that a
// receipt can fill the disk. Mounting needs root.
class SmallDisk final {
 public:
  SmallDisk(const std::string& dir, const std::string& size) : dir_(dir) {
    mounted_ =
        mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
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

// A receipt cut short by a full disk must not print: the driver gets no
// password file, the cut receipt goes, and the call keeps its result text.
TEST_F(ExchangeTest, ReceiptCutByAFullDiskNeverReachesTheDriver) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  std::filesystem::create_directory(workingDir(1));
  SmallDisk disk(workingDir(1), "64k");
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs: " << disk.failure();
  }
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

}  // namespace
}  // namespace testing_support
