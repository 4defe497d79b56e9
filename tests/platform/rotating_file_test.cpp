#include "platform/rotating_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

void appendText(RotatingFile& log, const std::string& record) {
  log.append(record.data(), record.size());
}

TEST(RotatingFileTest, RotatesBeforeARecordThatWouldPassTheLimit) {
  TempDir dir;
  RotatingFile log(dir.file("L.log"), false);
  log.setLimits({10, 3});
  for (const char* record :
       {"aaaa", "bbbb", "cc", "dddd", "eeeeeeeeeeee", "f"}) {
    appendText(log, record);
  }
  // Each record whole in one file, one longer than the limit alone; the
  // oldest beyond the three kept are gone.
  EXPECT_EQ(readFile(dir.file("L.log")), "f");
  EXPECT_EQ(readFile(dir.file("L.log.1")), "eeeeeeeeeeee");
  EXPECT_EQ(readFile(dir.file("L.log.2")), "dddd");
  EXPECT_FALSE(fileExists(dir.file("L.log.3")));
}

TEST(RotatingFileTest, ALogFromAnEarlierRunCountsTowardsTheLimit) {
  TempDir dir;
  writeFile(dir.file("L.log"), "earlier");
  writeFile(dir.file("L.log.1"), "older");
  RotatingFile log(dir.file("L.log"), false);
  log.setLimits({10, 2});
  appendText(log, "new");
  appendText(log, "next");
  EXPECT_EQ(readFile(dir.file("L.log")), "next");
  EXPECT_EQ(readFile(dir.file("L.log.1")), "earliernew");
  EXPECT_FALSE(fileExists(dir.file("L.log.2")));
}

TEST(RotatingFileTest, OneFileKeptBeginsAnewAndNoLimitNeverRotates) {
  TempDir dir;
  RotatingFile single(dir.file("one.log"), false);
  single.setLimits({4, 1});
  RotatingFile unlimited(dir.file("all.log"), false);
  unlimited.setLimits({0, 2});
  for (const char* record : {"abc", "def", "gh"}) {
    appendText(single, record);
    appendText(unlimited, record);
  }
  EXPECT_EQ(readFile(dir.file("one.log")), "gh");
  EXPECT_FALSE(fileExists(dir.file("one.log.1")));
  EXPECT_EQ(readFile(dir.file("all.log")), "abcdefgh");
  EXPECT_FALSE(fileExists(dir.file("all.log.1")));
}

// Records of concurrent writers each land whole, and with room for every
// file none is lost to a rotation.
TEST(RotatingFileTest, ConcurrentRecordsStayWholeAcrossRotations) {
  TempDir dir;
  constexpr int kWriters = 4;
  constexpr int kRecords = 200;
  constexpr int kKept = 200;
  RotatingFile log(dir.file("L.log"), false);
  log.setLimits({256, kKept});
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&log, writer] {
      for (int record = 0; record < kRecords; ++record) {
        appendText(log, "<" + std::to_string(writer) + ":" +
                            std::to_string(record) + ":0123456789>\n");
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  std::vector<int> next(kWriters, 0);
  std::string all;
  int files = 0;
  for (int number = kKept - 1; number >= 0; --number) {
    std::string name =
        dir.file(number == 0 ? "L.log" : "L.log." + std::to_string(number));
    if (!fileExists(name)) continue;
    std::string text = readFile(name);
    EXPECT_LE(text.size(), 256u) << name;
    all += text;
    ++files;
  }
  EXPECT_GT(files, 10);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    std::string record = all.substr(at, end - at);
    int writer = 0;
    int number = 0;
    ASSERT_EQ(
        std::sscanf(record.c_str(), "<%d:%d:0123456789>", &writer, &number), 2)
        << record;
    ASSERT_GE(writer, 0);
    ASSERT_LT(writer, kWriters);
    // Each writer's records in order, oldest file first: none lost.
    EXPECT_EQ(number, next[writer]) << record;
    next[writer] = number + 1;
    at = end + 1;
  }
  for (int writer = 0; writer < kWriters; ++writer) {
    EXPECT_EQ(next[writer], kRecords) << writer;
  }
}

}  // namespace
}  // namespace platform
