#include "tests/platform/change_source_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace testing_support {
namespace {

using platform::ChangeBatch;
using platform::ChangeRecord;

bool same(const ChangeRecord& a, const ChangeRecord& b) {
  return a.action == b.action && a.name == b.name;
}

}  // namespace

OpenedDirectory::OpenedDirectory(const std::string& path) {
  int error = 0;
  handle_ = platform::openDirectory(path, &error);
  EXPECT_TRUE(handle_.valid()) << path << " error " << error;
}

OpenedDirectory::~OpenedDirectory() { platform::closeDirectory(handle_); }

std::unique_ptr<platform::DirChangeSource> openSource(
    const OpenedDirectory& directory, void* key) {
  int error = 0;
  auto source =
      platform::DirChangeSource::open(directory.handle(), key, &error);
  EXPECT_NE(source, nullptr) << "error " << error;
  return source;
}

ChangeBatch nextBatch(platform::DirChangeSource& source) {
  auto pending =
      std::async(std::launch::async, [&source] { return source.next(); });
  if (pending.wait_for(std::chrono::seconds(10)) ==
      std::future_status::timeout) {
    ADD_FAILURE() << "no batch within 10 s";
    source.postStop();
  }
  return pending.get();
}

std::string firstNameOfNextBatch(platform::DirChangeSource& source) {
  ChangeBatch batch = nextBatch(source);
  switch (batch.kind) {
    case ChangeBatch::Kind::kStop:
      return "<stop>";
    case ChangeBatch::Kind::kFailed:
      return "<failed>";
    case ChangeBatch::Kind::kChanges:
      break;
  }
  return batch.records.empty() ? "<no records>" : batch.records.front().name;
}

bool overflowArrives(platform::DirChangeSource& source, int maxBatches) {
  for (int batches = 0; batches < maxBatches; ++batches) {
    ChangeBatch batch = nextBatch(source);
    if (batch.kind != ChangeBatch::Kind::kChanges) {
      ADD_FAILURE() << "the source ended before the lost changes";
      return false;
    }
    if (batch.records.empty()) return true;
  }
  return false;
}

std::vector<ChangeRecord> recordsUntil(platform::DirChangeSource& source,
                                       const ChangeRecord& last) {
  std::vector<ChangeRecord> records;
  for (;;) {
    ChangeBatch batch = nextBatch(source);
    if (batch.kind != ChangeBatch::Kind::kChanges) return records;
    for (const ChangeRecord& record : batch.records) {
      if (records.empty() || !same(records.back(), record)) {
        records.push_back(record);
      }
      if (same(record, last)) return records;
    }
  }
}

std::string describe(const std::vector<ChangeRecord>& records) {
  static const char* const kNames[] = {
      "?",           "kAdded",          "kRemoved",
      "kModified",   "kRenamedOldName", "kRenamedNewName",
      "kWriteClosed"};
  std::string text;
  for (const ChangeRecord& record : records) {
    text += kNames[static_cast<int>(record.action)];
    text += " " + record.name + "; ";
  }
  return text;
}

}  // namespace testing_support
