#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/directory.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(DirectoryPosixTest, FailureGivesTheSystemErrorNumber) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir.file("file"), "x");
  std::filesystem::create_directory(dir.file("shorter"));
  const struct {
    const char* name;
    std::string path;
    int error;
  } cases[] = {
      {"missing", dir.file("missing"), ENOENT},
      {"a file", dir.file("file"), ENOTDIR},
      {"inside a file", dir.file("file/sub"), ENOTDIR},
      {"260 characters",
       testing_support::makeDirectoryOfLength(dir, kMaxDirectoryPath + 1),
       ENAMETOOLONG},
      {"empty", "", ENOENT},
  };
  for (const auto& row : cases) {
    int error = 0;
    DirHandle handle = openDirectory(row.path, &error);
    EXPECT_FALSE(handle.valid()) << row.name;
    EXPECT_EQ(error, row.error) << row.name;
  }
}

}  // namespace
}  // namespace platform
