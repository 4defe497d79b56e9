#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/directory.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(DirectoryWin32Test, FailureGivesTheSystemErrorCode) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir.file("file"), "x");
  const struct {
    const char* name;
    std::string path;
    int error;
  } cases[] = {
      {"missing", dir.file("missing"), ERROR_FILE_NOT_FOUND},
      {"missing parent", dir.file("missing/sub"), ERROR_PATH_NOT_FOUND},
      {"a file", dir.file("file"), ERROR_DIRECTORY},
      {"inside a file", dir.file("file/sub"), ERROR_PATH_NOT_FOUND},
      {"260 characters",
       testing_support::makeDirectoryOfLength(dir, kMaxDirectoryPath + 1),
       ERROR_FILENAME_EXCED_RANGE},
      {"empty", "", ERROR_PATH_NOT_FOUND},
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
