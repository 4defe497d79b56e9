#include "watch/watcher.h"

#include <memory>

#include "instances/link_runtime.h"
#include "platform/console_line.h"
#include "platform/dir_change_source.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "watch/notification_handler.h"

namespace watch {
namespace {

// Takes the directory's batches of changes until the stop order or a
// failure; the source's key is the link's DirectoryWatch.
void followChanges(platform::DirChangeSource& source) {
  for (;;) {
    platform::ChangeBatch batch = source.next();
    if (batch.kind == platform::ChangeBatch::Kind::kStop) return;
    auto& directoryWatch = *static_cast<instances::DirectoryWatch*>(batch.key);
    if (batch.kind == platform::ChangeBatch::Kind::kFailed) {
      // From now on no reply of this link would be noticed, so print calls
      // must not hand the driver receipts.
      directoryWatch.following.store(false);
      platform::writeErrorLine(batch.error);
      return;
    }
    // Only a batch whose changes were lost comes empty.
    if (batch.records.empty()) handleLostChanges(directoryWatch);
    for (const platform::ChangeRecord& record : batch.records) {
      handleChange(directoryWatch, record);
    }
  }
}

}  // namespace

// One thread per link both opens the change source and takes its changes:
// a second thread that only waited for the stop would double what each link
// costs to start, and the stop order reaches the source directly.
void watcherThread(void* directoryWatch) {
  auto* watch = static_cast<instances::DirectoryWatch*>(directoryWatch);
  int error = 0;
  watch->changes =
      platform::DirChangeSource::open(watch->dirHandle, watch, &error);
  platform::DirChangeSource* source = watch->changes.get();
  // A link that cannot be watched says so once, like a failed read; its print
  // calls end at once, as not ready.
  if (source == nullptr) platform::writeErrorLine(error);
  // Before following starts, which clears it when it fails.
  watch->following.store(source != nullptr);
  watch->startUpDone.set();
  if (source != nullptr) followChanges(*source);
}

}  // namespace watch
