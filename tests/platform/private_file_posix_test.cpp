// A private file is its owner's alone, whatever the umask, and whatever the
// mode of the file it replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/private_file.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::TempDir;
using testing_support::writeFile;

unsigned modeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(PrivateFilePosixTest, IsForItsOwnerAloneOverAFileOthersMayRead) {
  TempDir dir;
  std::string path = dir.file("till.key");
  writeFile(path, "old");
  chmod(path.c_str(), 0644);
  // A file that an earlier attempt left under the new name, open to all.
  writeFile(path + ".new", "left");
  chmod((path + ".new").c_str(), 0666);
  mode_t before = umask(0);
  int error = 0;
  bool written = writePrivateFile(path, "key", {}, &error);
  umask(before);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(modeOf(path), 0600u);
}

}  // namespace
}  // namespace platform
