// What the directory watcher does with one reported change: a console line
// for a change of one of the link's watched reply files, and the link's
// fileEvent set when one of them is added. Runs on a watcher's worker thread;
// reads the link's instance table and sets events, which any thread may do.
#ifndef WATCH_NOTIFICATION_HANDLER_H_
#define WATCH_NOTIFICATION_HANDLER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "instances/link_runtime.h"
#include "platform/dir_change_source.h"

namespace watch {

// The longest file name the handler takes, in bytes; a longer one is never a
// watched name.
constexpr std::size_t kMaxNameLength = 259;

// True when `name` names the same file as one of `watchedNames`
// (platform::sameFileName(): byte for byte, but on Windows without regard to
// the case of ASCII letters) and is at most kMaxNameLength bytes long.
bool isWatchedName(const std::vector<std::string>& watchedNames,
                   const std::string& name);

// Handles `record`, reported for the directory of `directoryWatch`: when its
// name is watched by the DriverInstance of that port, writes the action's
// line to standard output, flushed, and for an added file then sets the
// link's fileEvent. Other names and actions are passed over in silence.
// REQUIRES: the table of `directoryWatch` holds its port.
void handleChange(const instances::DirectoryWatch& directoryWatch,
                  const platform::ChangeRecord& record);

// Handles a batch that lost its changes (the system's store of them
// overflowed, as many files changed at once): writes a line that says so,
// and for each watched name of the link that exists in the directory now,
// sets the link's fileEvent, as its addition would have, so that a reply
// whose record was lost still ends its call. Nothing is set while no
// watched file exists: a print call woken takes the event for a reply.
// The link's replyWritten is set, as a lost write may have been among them.
// REQUIRES: the table of `directoryWatch` holds its port.
void handleLostChanges(const instances::DirectoryWatch& directoryWatch);

}  // namespace watch

#endif  // WATCH_NOTIFICATION_HANDLER_H_
