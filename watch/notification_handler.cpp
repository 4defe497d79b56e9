#include "watch/notification_handler.h"

#include "instances/link_runtime.h"
#include "platform/console_line.h"
#include "platform/event.h"
#include "platform/path.h"
#include "platform/text_file.h"

namespace watch {
namespace {

// The start of the console line for `action`, or nullptr for an action that
// gets none.
const char* lineLabel(platform::ChangeAction action) {
  switch (action) {
    case platform::ChangeAction::kAdded:
      return "Added: ";
    case platform::ChangeAction::kRemoved:
      return "Deleted: ";
    case platform::ChangeAction::kModified:
      return "Changed: ";
    case platform::ChangeAction::kRenamedOldName:
      return "File renamed. Old name:  ";
    case platform::ChangeAction::kRenamedNewName:
      return "File renamed. New name:  ";
    case platform::ChangeAction::kWriteClosed:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

bool isWatchedName(const std::vector<std::string>& watchedNames,
                   const std::string& name) {
  if (name.size() > kMaxNameLength) return false;
  for (const std::string& watched : watchedNames) {
    if (platform::sameFileName(name, watched)) return true;
  }
  return false;
}

void handleChange(const instances::DirectoryWatch& directoryWatch,
                  const platform::ChangeRecord& record) {
  instances::DriverInstance* instance =
      directoryWatch.table->find(directoryWatch.comPort);
  if (instance == nullptr) return;
  // A print call that found its reply file still being written looks again
  // once a file of the directory has been written or closed.
  if (record.action == platform::ChangeAction::kModified ||
      record.action == platform::ChangeAction::kWriteClosed) {
    instance->runtime->replyWritten.set();
  }
  if (!isWatchedName(instance->runtime->watchedNames, record.name)) return;
  const char* label = lineLabel(record.action);
  if (label == nullptr) return;
  platform::writeConsoleLine(label + record.name);
  // The line comes first: a print call woken by the event may write lines of
  // its own.
  if (record.action == platform::ChangeAction::kAdded) {
    instance->runtime->lastAnswer.recordNow();
    instance->runtime->fileEvent.set();
  }
}

void handleLostChanges(const instances::DirectoryWatch& directoryWatch) {
  instances::DriverInstance* instance =
      directoryWatch.table->find(directoryWatch.comPort);
  if (instance == nullptr) return;
  platform::writeConsoleLine("Changes lost in " + instance->workingDir +
                             "; looking for the reply files");
  instance->runtime->replyWritten.set();
  for (const std::string& name : instance->runtime->watchedNames) {
    if (platform::fileExists(platform::joinPath(instance->workingDir, name))) {
      instance->runtime->fileEvent.set();
      return;
    }
  }
}

}  // namespace watch
