#include "instances/link_runtime.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

// Gives `instance` its runtime, opens its directory and starts its watcher,
// without waiting for it. Returns false with the console line that tells why
// in *failure when the directory cannot be opened or the thread cannot start.
bool launchLink(InstanceTable& table, DriverInstance& instance,
                platform::ThreadRoutine watcher,
                std::function<void()>* failure) {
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
  watch.table = &table;
  int error = 0;
  // SR_START is the longest of the exchange file names.
  std::size_t longestName =
      exchangeFileName(kPasswordFile, instance.comPort).size();
  if (platform::directoryCanHoldFiles(instance.workingDir, longestName,
                                      &error)) {
    watch.dirHandle = platform::openDirectory(instance.workingDir, &error);
  }
  if (!watch.dirHandle.valid()) {
    std::string line = "Unable to open directory " + instance.workingDir +
                       ". GLE=" + std::to_string(error) + ". Terminating...";
    *failure = [line] { platform::writeConsoleLine(line); };
    return false;
  }
  // openDirectory() refuses paths longer than kMaxDirectoryPath, so the
  // text fits with its terminator.
  std::strcpy(watch.path, instance.workingDir.c_str());

  runtime->watcherThread = platform::Thread::start(watcher, &watch, &error);
  if (!runtime->watcherThread) {
    std::string text = "Unable to start the directory watcher of COM port " +
                       std::to_string(instance.comPort) +
                       ". Error=" + std::to_string(error) + "\n";
    *failure = [text] { platform::writeConsoleErrorText(text); };
    return false;
  }
  return true;
}

}  // namespace

bool startLinks(InstanceTable& table, platform::ThreadRoutine watcher,
                LinkStarted started) {
  std::function<void()> failure;
  std::vector<DriverInstance*> launched;
  for (auto& [comPort, instance] : table) {
    if (!launchLink(table, instance, watcher, &failure)) break;
    launched.push_back(&instance);
  }
  // A reply file created before its watcher follows the directory would go
  // unseen and leave its print call waiting, so the links count as started
  // only once every watcher is in place.
  for (DriverInstance* instance : launched) {
    instance->runtime->directoryWatch.startUpDone.wait(platform::kInfinite);
    if (started != nullptr) started(*instance);
  }
  if (!failure) return true;
  failure();
  return false;
}

void stopLinks(InstanceTable& table) {
  stopEvent->set();
  // Every stop order first, so that the watchers end side by side.
  for (auto& [comPort, instance] : table) {
    if (!hasWatcher(instance)) continue;
    DirectoryWatch& watch = instance.runtime->directoryWatch;
    if (watch.changes) watch.changes->postStop();
  }
  for (auto& [comPort, instance] : table) {
    if (hasWatcher(instance)) instance.runtime->watcherThread->join();
  }
  for (auto& [comPort, instance] : table) {
    if (!hasWatcher(instance)) continue;
    instance.runtime->watcherThread.reset();
    // The source follows the directory, so it goes first.
    instance.runtime->directoryWatch.changes.reset();
    platform::closeDirectory(instance.runtime->directoryWatch.dirHandle);
  }
}

}  // namespace instances
