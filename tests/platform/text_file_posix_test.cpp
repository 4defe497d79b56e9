#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// Another program may leave anything under an exchange file's name. Neither
// the writer nor the reader may block on it, follow it or touch what it
// leads to.
TEST(TextFilePosixTest, OnlyRegularFilesAreOpened) {
  TempDir dir;
  const std::string target = dir.file("target");
  const std::string name = dir.file("name");
  int peer = -1;
  const struct {
    const char* what;
    std::function<std::string()> make;  // returns the path to open
  } cases[] = {
      {"symbolic link to a file",
       [&] {
         writeFile(target, "private");
         EXPECT_EQ(symlink(target.c_str(), name.c_str()), 0);
         return name;
       }},
      {"symbolic link to nothing yet",
       [&] {
         EXPECT_EQ(symlink(target.c_str(), name.c_str()), 0);
         return name;
       }},
      {"FIFO nobody has open",
       [&] {
         EXPECT_EQ(mkfifo(name.c_str(), 0600), 0);
         return name;
       }},
      {"FIFO open at both ends, so that reading it would block",
       [&] {
         EXPECT_EQ(mkfifo(name.c_str(), 0600), 0);
         peer = open(name.c_str(), O_RDWR);
         EXPECT_GE(peer, 0);
         return name;
       }},
      {"symbolic link to an endless device",
       [&] {
         EXPECT_EQ(symlink("/dev/zero", name.c_str()), 0);
         return name;
       }},
      {"device", [] { return std::string("/dev/null"); }},
      {"directory", [&] { return dir.path(); }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    unlink(target.c_str());
    unlink(name.c_str());
    std::string path = row.make();
    bool targetExisted = testing_support::fileExists(target);

    TextWriteStream stream;
    EXPECT_FALSE(stream.open(path));
    stream.write("written");
    stream.close();
    std::string text = "stale";
    EXPECT_FALSE(readTextFile(path, &text));
    EXPECT_EQ(text, "");

    EXPECT_EQ(testing_support::fileExists(target), targetExisted);
    if (targetExisted) {
      EXPECT_EQ(readFile(target), "private");
    }
    if (peer >= 0) close(peer);
    peer = -1;
  }
}

TEST(TextFilePosixTest, RemoveFileRemovesALinkNotItsTarget) {
  TempDir dir;
  writeFile(dir.file("target"), "kept");
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);

  EXPECT_TRUE(removeFile(dir.file("link")));
  EXPECT_FALSE(removeFile(dir.file("link")));
  EXPECT_EQ(readFile(dir.file("target")), "kept");
}

// A limit on the size of files this process writes makes a write fail as a
// full disk would, with the file a regular one.
class FileSizeLimit final {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    // Without this the write past the limit would end the process.
    savedSignal_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedSignal_);
  }

 private:
  rlimit saved_;
  sighandler_t savedSignal_;
};

TEST(TextFilePosixTest, FailedWriteKeepsStreamInErrorForTheNextFile) {
  TempDir dir;
  TextWriteStream stream;

  ASSERT_TRUE(stream.open(dir.file("receipt")));
  {
    FileSizeLimit limit(4);
    stream.write("receipt");
  }
  stream.close();

  EXPECT_TRUE(stream.failed());
  EXPECT_EQ(readFile(dir.file("receipt")), "rece");
  EXPECT_FALSE(stream.open(dir.file("next")));
  stream.write("password");
  stream.close();
  EXPECT_EQ(readFile(dir.file("next")), "password");
}

}  // namespace
}  // namespace platform
