// Private files on every system: written whole, replacing what was there,
// and nothing changed when they cannot be.
#include "platform/private_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(PrivateFileTest, ReplacesTheFileWholeAndLeavesNoneBeside) {
  TempDir dir;
  std::string path = dir.file("till.key");
  writeFile(path, "an older and longer key\n");
  int error = 0;
  ASSERT_TRUE(writePrivateFile(path, "key\r\n", {}, &error)) << error;
  EXPECT_EQ(readFile(path), "key\r\n");
  // The new name it was written under is gone.
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST(PrivateFileTest, FolderThatIsNotThereChangesNothing) {
  TempDir dir;
  int error = 0;
  EXPECT_FALSE(
      writePrivateFile(dir.file("missing/till.key"), "key", {}, &error));
  EXPECT_NE(error, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace
}  // namespace platform
