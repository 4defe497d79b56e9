#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/text_file.h"
#include "tests/platform/under_wine.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// Another program's handle on `path`, open for reading and writing with no
// sharing restriction, as the driver opens its files, or with the sharing
// given.
class ForeignHandle final {
 public:
  explicit ForeignHandle(const std::string& path,
                         DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE |
                                       FILE_SHARE_DELETE)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {}
  ~ForeignHandle() {
    if (valid()) CloseHandle(handle_);
  }
  ForeignHandle(const ForeignHandle&) = delete;
  ForeignHandle& operator=(const ForeignHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(TextFileWin32Test, FilesStayOpenToOtherPrograms) {
  TempDir dir;
  std::string request = dir.file("SR_DATI.001");
  ForeignHandle driver(request);
  ASSERT_TRUE(driver.valid()) << GetLastError();

  TextWriteStream stream;
  ASSERT_TRUE(stream.open(request));
  ForeignHandle second(request);
  EXPECT_TRUE(second.valid()) << GetLastError();
  // Deleting needs every open handle to share deletion.
  EXPECT_TRUE(DeleteFileA(dir.file("SR_DATI.001").c_str())) << GetLastError();
  stream.close();
  EXPECT_FALSE(stream.failed());

  std::string reply = dir.file("SR_OUT.001");
  writeFile(reply, "OK");
  ForeignHandle writer(reply);
  ASSERT_TRUE(writer.valid()) << GetLastError();
  std::string text;
  EXPECT_TRUE(readTextFile(reply, &text));
  EXPECT_EQ(text, "OK");
}

// An anti-virus, backup or indexing program may hold a file for a while
// without sharing it; the service tries again rather than fail at once.
TEST(TextFileWin32Test, FileHeldWithoutSharingIsBusy) {
  TempDir dir;
  const std::string file = dir.file("SR_DATI.001");
  writeFile(file, "old");
  {
    ForeignHandle scanner(file, FILE_SHARE_READ);
    ASSERT_TRUE(scanner.valid()) << GetLastError();
    TextWriteStream stream;
    EXPECT_FALSE(stream.open(file));
    EXPECT_TRUE(stream.busy());
    EXPECT_FALSE(stream.failed());
    std::string text;
    EXPECT_EQ(readFinishedTextFile(file, &text), ReadOutcome::kBusy);
  }
  TextWriteStream stream;
  EXPECT_TRUE(stream.open(file));
  EXPECT_FALSE(stream.busy());
}

// A driver or an installer that deletes a file it still holds open leaves
// it in the folder until it closes it, and Windows refuses every open of it
// meanwhile: the service tries again, as for a file held without sharing,
// and once the file has gone it is missing, not busy.
TEST(TextFileWin32Test, FilePendingDeletionIsBusyUntilItHasGone) {
  if (testing_support::runningUnderWine()) {
    GTEST_SKIP() << "Wine opens a file pending deletion as any other";
  }
  TempDir dir;
  const std::string file = dir.file("SR_ERR.001");
  writeFile(file, "E096: not ready");
  {
    // Held for deletion only, so that no sharing rule refuses the opens.
    HANDLE deleter =
        CreateFileA(file.c_str(), DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(deleter, INVALID_HANDLE_VALUE) << GetLastError();
    FILE_DISPOSITION_INFO disposition{TRUE};
    ASSERT_TRUE(SetFileInformationByHandle(deleter, FileDispositionInfo,
                                           &disposition, sizeof disposition))
        << GetLastError();
    std::string text;
    EXPECT_EQ(readFinishedTextFile(file, &text), ReadOutcome::kBusy);
    TextWriteStream stream;
    EXPECT_FALSE(stream.open(file));
    EXPECT_TRUE(stream.busy());
    EXPECT_FALSE(stream.failed());
    CloseHandle(deleter);
  }
  std::string text;
  EXPECT_EQ(readFinishedTextFile(file, &text), ReadOutcome::kFailed);
}

// A device name opens a device, not a file in the directory.
TEST(TextFileWin32Test, DevicesAreRefused) {
  TextWriteStream stream;
  EXPECT_FALSE(stream.open("NUL"));
  std::string text = "stale";
  EXPECT_FALSE(readTextFile("NUL", &text));
  EXPECT_EQ(text, "");
}

TEST(TextFileWin32Test, ReparsePointInTheLastNameIsRefused) {
  TempDir dir;
  std::string target = dir.file("elsewhere");
  std::string link = dir.file("SR_DATI.001");
  writeFile(target, "kept");
  constexpr DWORD kUnprivileged =
      0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  bool made = CreateSymbolicLinkA(link.c_str(), target.c_str(), kUnprivileged);
  DWORD attributes = GetFileAttributesA(link.c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "this system made no symbolic link (Wine's "
                    "CreateSymbolicLinkA makes none; Windows needs the "
                    "privilege or developer mode)";
  }

  TextWriteStream stream;
  EXPECT_FALSE(stream.open(link));
  stream.write("receipt");
  stream.close();
  std::string text = "stale";
  EXPECT_FALSE(readTextFile(link, &text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(readFile(target), "kept");
}

}  // namespace
}  // namespace platform
