#include "instances/link_runtime.h"

#include <cstring>

#include "instances/exchange_names.h"
#include "instances/shared_state.h"
#include "platform/console_line.h"

namespace instances {
namespace {

// A link whose start failed has no watcher, and its directory, if opened,
// stays open until the process ends.
bool hasWatcher(const DriverInstance& instance) {
  return instance.runtime != nullptr && instance.runtime->watcherThread;
}

}  // namespace

bool startLink(DriverInstance& instance, platform::ThreadRoutine watcher) {
  // Print calls may use it until the process ends, however the service ends,
  // so nothing frees it.
  auto* runtime = new LinkRuntime();
  instance.runtime = runtime;
  runtime->watchedNames.push_back(
      exchangeFileName(kDoneFile, instance.comPort));
  runtime->watchedNames.push_back(
      exchangeFileName(kErrorFile, instance.comPort));

  DirectoryWatch& watch = runtime->directoryWatch;
  watch.comPort = instance.comPort;
  int error = 0;
  // SR_START is the longest of the exchange file names.
  std::size_t longestName =
      exchangeFileName(kPasswordFile, instance.comPort).size();
  if (platform::directoryCanHoldFiles(instance.workingDir, longestName,
                                      &error)) {
    watch.dirHandle = platform::openDirectory(instance.workingDir, &error);
  }
  if (!watch.dirHandle.valid()) {
    platform::writeConsoleLine(
        "Unable to open directory " + instance.workingDir +
        ". GLE=" + std::to_string(error) + ". Terminating...");
    return false;
  }
  // openDirectory() refuses paths longer than kMaxDirectoryPath, so the
  // text fits with its terminator.
  std::strcpy(watch.path, instance.workingDir.c_str());

  runtime->watcherThread = platform::Thread::start(watcher, &watch, &error);
  if (!runtime->watcherThread) {
    platform::writeConsoleErrorText(
        "Unable to start the directory watcher of COM port " +
        std::to_string(instance.comPort) + ". Error=" + std::to_string(error) +
        "\n");
    return false;
  }
  // A reply file created before the watcher follows the directory would go
  // unseen and leave its print call waiting, so the link counts as started
  // only once its watcher is in place.
  watch.startUpDone.wait(platform::kInfinite);
  return true;
}

void stopLinks(InstanceTable& table) {
  stopEvent->set();
  for (auto& [comPort, instance] : table) {
    if (hasWatcher(instance)) instance.runtime->watcherThread->join();
  }
  // Only the watchers wait on stopEvent, and they have all ended.
  delete stopEvent;
  stopEvent = nullptr;
  for (auto& [comPort, instance] : table) {
    if (!hasWatcher(instance)) continue;
    instance.runtime->watcherThread.reset();
    platform::closeDirectory(instance.runtime->directoryWatch.dirHandle);
  }
}

}  // namespace instances
