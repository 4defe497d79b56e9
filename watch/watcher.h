// The directory watcher of one driver link: follows the changes in its
// working directory and sets the link's fileEvent when the driver creates one
// of its watched reply files.
#ifndef WATCH_WATCHER_H_
#define WATCH_WATCHER_H_

namespace watch {

// Thread routine; `directoryWatch` is the link's host::DirectoryWatch.
// Returns once host::stopEvent has been set and the watcher has stopped.
// REQUIRES: the link's DriverInstance is complete in host::instanceTable.
void watcherThread(void* directoryWatch);

}  // namespace watch

#endif  // WATCH_WATCHER_H_
