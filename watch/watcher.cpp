#include "watch/watcher.h"

#include "host/shared_state.h"
#include "platform/event.h"

namespace watch {

void watcherThread(void* /*directoryWatch*/) {
  host::stopEvent->wait(platform::kInfinite);
}

}  // namespace watch
