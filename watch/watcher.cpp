#include "watch/watcher.h"

#include <memory>

#include "instances/link_runtime.h"
#include "instances/shared_state.h"
#include "platform/console_line.h"
#include "platform/dir_change_source.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "watch/notification_handler.h"

namespace watch {
namespace {

// Takes the batches of one change source until the stop order or a failure;
// the source's key is the link's DirectoryWatch.
void workerThread(void* changeSource) {
  auto& source = *static_cast<platform::DirChangeSource*>(changeSource);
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
    for (const platform::ChangeRecord& record : batch.records) {
      handleChange(directoryWatch, record);
    }
  }
}

}  // namespace

void watcherThread(void* directoryWatch) {
  auto* watch = static_cast<instances::DirectoryWatch*>(directoryWatch);
  int error = 0;
  std::unique_ptr<platform::DirChangeSource> source =
      platform::DirChangeSource::open(watch->dirHandle, watch, &error);
  std::unique_ptr<platform::Thread> worker;
  if (source) {
    // Before the worker runs, which clears it when following fails.
    watch->following.store(true);
    worker = platform::Thread::start(workerThread, source.get(), &error);
  }
  // A link that cannot be watched says so once, like a failed read; its print
  // calls end at once, as not ready.
  if (!worker) {
    watch->following.store(false);
    platform::writeErrorLine(error);
  }
  watch->startUpDone.set();

  instances::stopEvent->wait(platform::kInfinite);
  if (worker) {
    source->postStop();
    worker->join();
  }
  // stopLinks() closes the directory once this thread has ended; the source,
  // which follows it, goes first.
  source.reset();
}

}  // namespace watch
