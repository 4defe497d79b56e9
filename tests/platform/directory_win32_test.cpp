#include <gtest/gtest.h>
#include <windows.h>

#include "platform/directory.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// A device name opens the device in every directory (a COM port on a till),
// which has no changes to follow.
TEST(DirectoryWin32Test, DeviceNamesAreRefused) {
  TempDir dir;
  for (const char* name : {"nul", "NUL.txt"}) {
    int error = 0;
    platform::DirHandle handle =
        platform::openDirectory(dir.file(name), &error);
    EXPECT_FALSE(handle.valid()) << name;
    EXPECT_EQ(error, ERROR_DIRECTORY) << name;
    platform::closeDirectory(handle);
  }
}

}  // namespace
}  // namespace testing_support
