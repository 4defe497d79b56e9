#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::TempDir;

// /dev/full accepts the open and refuses every write, as a full disk would.
TEST(TextFilePosixTest, FailedWriteKeepsStreamInErrorForTheNextFile) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  TextWriteStream stream;

  ASSERT_TRUE(stream.open("/dev/full"));
  stream.write("receipt");
  stream.close();

  EXPECT_TRUE(stream.failed());
  EXPECT_FALSE(stream.open(dir.file("next")));
  stream.write("password");
  stream.close();
  EXPECT_EQ(testing_support::readFile(dir.file("next")), "password");
}

}  // namespace
}  // namespace platform
