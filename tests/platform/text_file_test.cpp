#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "platform/regular_file.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(TextFileTest, StreamWritesFilesOneAfterAnotherInTextMode) {
  TempDir dir;
  writeFile(dir.file("second"), "old and longer content");
  TextWriteStream stream;

  ASSERT_TRUE(stream.open(dir.file("first")));
  stream.write("A\nB");
  stream.write("\r\n");
  stream.close();
  ASSERT_TRUE(stream.open(dir.file("second")));
  stream.write("new");
  stream.close();

  EXPECT_FALSE(stream.failed());
  EXPECT_EQ(readFile(dir.file("first")), "A\r\nB\r\r\n");
  EXPECT_EQ(readFile(dir.file("second")), "new");
}

TEST(TextFileTest, OpenFailureKeepsStreamInErrorForTheNextFile) {
  TempDir dir;
  TextWriteStream stream;

  EXPECT_FALSE(stream.open(dir.file("missing/file")));
  EXPECT_TRUE(stream.failed());
  // The next file is still created, but the stream reports the old failure.
  EXPECT_FALSE(stream.open(dir.file("next")));
  stream.close();
  EXPECT_TRUE(testing_support::fileExists(dir.file("next")));
}

TEST(TextFileTest, ReaderDeliversTextModeContent) {
  TempDir dir;
  writeFile(dir.file("reply"), "OK\r\n12\r\n\x1Atail");
  std::string text = "stale";

  ASSERT_TRUE(readTextFile(dir.file("reply"), &text));
  EXPECT_EQ(text, "OK\n12\n");
}

TEST(TextFileTest, ReaderFailsOnWhatIsNoReadableFile) {
  TempDir dir;
  std::string text = "stale";

  EXPECT_FALSE(readTextFile(dir.file("missing"), &text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(readTextFile(dir.path(), &text));
}

// A driver may announce its reply before it has finished writing it.
TEST(TextFileTest, FileOpenForWritingIsBusyUntilClosed) {
  TempDir dir;
  const std::string reply = dir.file("SR_ERR.001");
  TextWriteStream writer;
  ASSERT_TRUE(writer.open(reply));
  writer.write("E096: later");
  std::string text = "stale";

  EXPECT_EQ(readFinishedTextFile(reply, &text), ReadOutcome::kBusy);
  EXPECT_EQ(text, "");
  writer.close();
  EXPECT_EQ(readFinishedTextFile(reply, &text), ReadOutcome::kRead);
  EXPECT_EQ(text, "E096: later");
  EXPECT_EQ(readFinishedTextFile(dir.file("missing"), &text),
            ReadOutcome::kFailed);
}

TEST(TextFileTest, ExistenceFollowsTheDirectory) {
  TempDir dir;
  EXPECT_FALSE(fileExists(dir.file("reply")));
  writeFile(dir.file("reply"), "");
  EXPECT_TRUE(fileExists(dir.file("reply")));
}

// The key journal's use of a file: appended to and flushed, and replaced by
// a new file once closed.
TEST(RegularFileTest, AppendsAndIsReplacedOnceClosed) {
  TempDir dir;
  const std::string journal = dir.file("journal");
  writeFile(journal, "kept ");
  RegularFile appended;
  ASSERT_TRUE(appended.openForAppending(journal));
  ASSERT_TRUE(appended.writeAll("added"));
  EXPECT_TRUE(appended.flushToDevice());
  EXPECT_EQ(readFile(journal), "kept added");

  EXPECT_TRUE(appended.close());

  writeFile(dir.file("journal.new"), "rewritten");
  EXPECT_TRUE(replaceFile(dir.file("journal.new"), journal));
  EXPECT_EQ(readFile(journal), "rewritten");
  EXPECT_FALSE(fileExists(dir.file("journal.new")));

  RegularFile created;
  ASSERT_TRUE(created.openForAppending(dir.file("new")));
  EXPECT_TRUE(created.writeAll("first"));
  EXPECT_TRUE(created.close());
  EXPECT_EQ(readFile(dir.file("new")), "first");
  EXPECT_FALSE(replaceFile(dir.file("missing"), journal));
  EXPECT_EQ(readFile(journal), "rewritten");
}

}  // namespace
}  // namespace platform
