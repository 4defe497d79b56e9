#include "platform/directory.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(DirectoryTest, OpensDirectoriesUpTo259Characters) {
  testing_support::TempDir dir;
  for (const std::string& path :
       {dir.path(),
        testing_support::makeDirectoryOfLength(dir, kMaxDirectoryPath)}) {
    int error = -1;
    DirHandle handle = openDirectory(path, &error);
    EXPECT_TRUE(handle.valid()) << path.size();
    EXPECT_EQ(error, 0);
    closeDirectory(handle);
  }
}

}  // namespace
}  // namespace platform
