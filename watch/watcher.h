// The directory watcher of one driver link: follows the changes in its
// working directory and sets the link's fileEvent when the driver creates one
// of its watched reply files.
#ifndef WATCH_WATCHER_H_
#define WATCH_WATCHER_H_

namespace watch {

// Thread routine; `directoryWatch` is the link's instances::DirectoryWatch,
// whose change source it opens into `changes` and whose startUpDone it sets
// once it follows the directory or has given up on it. Returns at once when
// the directory cannot be followed, when following it fails, or once the stop
// order has been put into `changes`; from then on nothing touches
// `directoryWatch`. When the directory cannot be followed, or following it
// fails later, writes "Error: " and the system's error number on standard
// output, and the link gets no further changes: its `following` is false
// from then on.
// REQUIRES: the link's DriverInstance is complete in the table that
// `directoryWatch` names, and its directory stays open until this routine has
// returned.
void watcherThread(void* directoryWatch);

}  // namespace watch

#endif  // WATCH_WATCHER_H_
