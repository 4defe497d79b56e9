// The running side of each driver link: what its print calls and its
// directory watcher share from the link's start, at start-up, until the
// process ends, and the start and the stop of it. The main thread starts
// all links before it serves and stops them all at shutdown.
#ifndef INSTANCES_LINK_RUNTIME_H_
#define INSTANCES_LINK_RUNTIME_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instances/driver_instance.h"
#include "instances/instance_table.h"
#include "instances/moment.h"
#include "platform/dir_change_source.h"
#include "platform/directory.h"
#include "platform/event.h"
#include "platform/fair_turn.h"
#include "platform/thread.h"

namespace instances {

// What a directory watcher needs of its driver link. It stays at one address
// from the link's start until the process ends: print calls may still read
// `following` while the shutdown runs.
struct DirectoryWatch {
  platform::DirHandle dirHandle;
  char path[platform::kMaxDirectoryPath + 1];  // `workingDir`, terminated
  int32_t comPort;  // finds the watcher's DriverInstance in `table`
  // The table that holds the link; set by startLinks() before the watcher
  // starts, and outliving it.
  InstanceTable* table = nullptr;
  // Set once by the watcher when its start is over: it follows the
  // directory, or it has given up on it.
  platform::Event startUpDone;
  // True while the watcher follows the directory: set once it does, cleared
  // for good when it cannot or when following fails. Without it no reply
  // would be noticed.
  std::atomic<bool> following{false};
  // Where the watcher takes the directory's changes from, and stopLinks()
  // puts the stop order; set by the watcher before startUpDone, null when
  // the directory cannot be followed. Released by stopLinks() once the
  // watcher has ended.
  std::unique_ptr<platform::DirChangeSource> changes;
};

struct LinkRuntime {
  // Reply file names whose creation sets fileEvent; fixed at the start.
  std::vector<std::string> watchedNames;
  // Set by the watcher when a watched name is added; reset and waited on by
  // the print call that holds exchangeTurn.
  platform::Event fileEvent;
  // Print calls on the link take turns on it, so that one exchange at a time
  // uses the exchange files and fileEvent.
  platform::FairTurn exchangeTurn;
  // Set by the watcher whenever a file in the working directory has been
  // written, or closed after writing; a print call whose reply file was
  // still being written waits on it before it looks again.
  platform::Event replyWritten;
  // Owed after an exchange ended without the driver's reply, until that
  // reply has come: it may come however late and must reach nobody else.
  // Only the holder of exchangeTurn changes it; status reports read it.
  OwedReply replyOwed;
  // When the watcher last saw the driver announce a reply (a watched name
  // added), whether or not a call waited for it.
  Moment lastAnswer;
  DirectoryWatch directoryWatch;
  // Runs from the start until stopLinks(); only the main thread uses it.
  std::unique_ptr<platform::Thread> watcherThread;
};

// Called for each link once its watcher is in place.
using LinkStarted = void (*)(const DriverInstance& instance);

// Starts the links of `table`, in port order: gives each its runtime, with
// the ZADUVUZ and SR_ERR names of its port to watch, opens its working
// directory and starts `watcher` (the directory watcher's thread routine) on
// its DirectoryWatch. It does not wait for one watcher before it starts the
// next, so that their set-up overlaps; then it waits, in port order, until
// each watcher follows its directory or has given up, and calls `started`
// (unless null) for it. Returns true once every link has started.
// When a directory cannot be opened or a thread cannot start, the links
// after it are not prepared; those before it are waited for and told to
// `started` first, and then why is written ("Unable to open directory ..." on
// standard output, or that the watcher could not start on standard error),
// so that the lines come in the order of a start of one link after the
// other. Returns false then; the service must not serve.
// REQUIRES: main thread, during start-up; stopEvent exists; no link of
// `table` has a runtime yet; `table` outlives every watcher, which finds its
// link there (DirectoryWatch::table).
bool startLinks(InstanceTable& table, platform::ThreadRoutine watcher,
                LinkStarted started);

// Stops the directory watchers of the links in `table` that have one: sets
// stopEvent and puts the stop order into each watcher's change source, waits
// for each watcher, then releases the threads, their change sources and
// their directory handles. Print calls may still run and use stopEvent and
// their link's fileEvent, exchangeTurn and DirectoryWatch, so stopEvent and
// every runtime stay until the process ends. REQUIRES: main thread; called
// once, not while startLinks() runs (before it, after it, or after it failed).
void stopLinks(InstanceTable& table);

}  // namespace instances

#endif  // INSTANCES_LINK_RUNTIME_H_
