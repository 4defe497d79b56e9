#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dir_change_source.h"
#include "tests/platform/change_source_helpers.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// Changes made while no read is outstanding wait for the next one; more than
// its buffer holds are dropped and the read delivers nothing.
TEST(DirChangeSourceWin32Test, ChangesBeyondOneReadAreABatchWithoutRecords) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  // The first change completes the outstanding read; the next read starts
  // only when that batch is taken, so all of these wait for it: some 400
  // bytes of records each, far more than a read's 64 KB.
  const std::string longName(200, 'n');
  for (int file = 0; file < 400; ++file) {
    writeFile(dir.file(longName + std::to_string(file)), "");
  }

  EXPECT_TRUE(overflowArrives(*source, 400));

  // The source goes on after the lost changes.
  writeFile(dir.file("after"), "");
  EXPECT_EQ(firstNameOfNextBatch(*source), "after");
}

// Names arrive in the system's ANSI code page, one byte per character, with
// the code page's default character for those it lacks.
TEST(DirChangeSourceWin32Test, NamesArriveInTheAnsiCodePage) {
  if (GetACP() != 1252) {
    GTEST_SKIP() << "the expected bytes are those of code page 1252, and "
                    "this system's is "
                 << GetACP();
  }
  TempDir dir;
  OpenedDirectory opened(dir.path());
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  // An e with acute accent is in the code page; a Cyrillic Zhe is not.
  std::ofstream(std::filesystem::path(dir.path()) / L"\u00e9t\u0416.001");

  EXPECT_EQ(firstNameOfNextBatch(*source), "\xe9t?.001");
}

}  // namespace
}  // namespace testing_support
