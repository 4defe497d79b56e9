#include "platform/directory.h"

#include <gtest/gtest.h>

#include "tests/platform/directory_errors.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

using platform::DirHandle;
using platform::kMaxDirectoryPath;

TEST(DirectoryTest, OpensDirectoriesUpTo259Characters) {
  TempDir dir;
  for (const std::string& path :
       {dir.path(), makeDirectoryOfLength(dir, kMaxDirectoryPath)}) {
    int error = -1;
    DirHandle handle = platform::openDirectory(path, &error);
    EXPECT_TRUE(handle.valid()) << path.size();
    EXPECT_EQ(error, 0);
    platform::closeDirectory(handle);
  }
}

TEST(DirectoryTest, FailureGivesTheSystemErrorNumber) {
  TempDir dir;
  writeFile(dir.file("file"), "x");
  const struct {
    const char* name;
    std::string path;
    int error;
  } cases[] = {
      {"missing", dir.file("missing"), kDirectoryErrors.missing},
      {"missing parent", dir.file("missing/sub"),
       kDirectoryErrors.missingParent},
      {"a file", dir.file("file"), kDirectoryErrors.aFile},
      {"inside a file", dir.file("file/sub"), kDirectoryErrors.insideAFile},
      {"260 characters", makeDirectoryOfLength(dir, kMaxDirectoryPath + 1),
       kDirectoryErrors.tooLong},
      {"empty", "", kDirectoryErrors.empty},
  };
  for (const auto& row : cases) {
    int error = 0;
    DirHandle handle = platform::openDirectory(row.path, &error);
    EXPECT_FALSE(handle.valid()) << row.name;
    EXPECT_EQ(error, row.error) << row.name;
  }
}

}  // namespace
}  // namespace testing_support
