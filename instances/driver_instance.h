// One configured printer driver link and the record its directory watcher
// works on. Both are filled on the main thread during start-up, before any
// other thread that reads them exists; afterwards only `waitTimeout` changes.
#ifndef INSTANCES_DRIVER_INSTANCE_H_
#define INSTANCES_DRIVER_INSTANCE_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/event.h"

namespace platform {
class FairTurn;
class Thread;
}  // namespace platform

namespace instances {

// A 32-bit value read and written indivisibly by several threads, that can
// still be copied along with the record holding it.
class AtomicInt32 final {
 public:
  explicit AtomicInt32(int32_t value = 0) : value_(value) {}
  AtomicInt32(const AtomicInt32& other) : value_(other.load()) {}
  AtomicInt32& operator=(const AtomicInt32& other) {
    store(other.load());
    return *this;
  }

  int32_t load() const { return value_.load(std::memory_order_relaxed); }
  void store(int32_t value) { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> value_;
};

// What a directory watcher needs of its driver link. It stays at one address
// from its creation at start-up until the process ends: print calls may still
// read `following` while the shutdown runs.
struct DirectoryWatch {
  platform::DirHandle dirHandle;
  char path[platform::kMaxDirectoryPath + 1];  // `workingDir`, terminated
  int32_t comPort;  // finds the watcher's DriverInstance in the table
  // Set by the watcher once it follows the directory, or has given up.
  platform::Event watching;
  // True while the watcher follows the directory: set once it does, cleared
  // for good when it cannot or when following fails. Without it no reply
  // would be noticed.
  std::atomic<bool> following{false};
};

// A plain value: copies share the handles and the DirectoryWatch, and no
// copy owns them.
struct DriverInstance {
  DriverInstance(int32_t comPort, std::string workingDir, std::string password,
                 int32_t waitTimeout)
      : comPort(comPort),
        workingDir(std::move(workingDir)),
        password(std::move(password)),
        waitTimeout(waitTimeout) {}

  int32_t comPort;
  std::string workingDir;
  std::string password;
  // Milliseconds a print call waits for the driver's reply, taken as an
  // unsigned count (-1 never runs out).
  AtomicInt32 waitTimeout;
  // Reply file names whose creation sets fileEvent; fixed at start-up.
  std::vector<std::string> watchedNames;
  platform::Thread* watcherThread = nullptr;
  platform::Event* fileEvent = nullptr;
  // Set by the watcher whenever a file in the working directory has been
  // written, or closed after writing; a print call whose reply file was
  // still being written waits on it before it looks again.
  platform::Event* replyWritten = nullptr;
  // Print calls on this link take turns on it, so that one exchange at a time
  // uses the exchange files and fileEvent. Created at start-up, never freed.
  platform::FairTurn* exchangeTurn = nullptr;
  // True after an exchange ended without the driver's reply, until that
  // reply has come: it may come however late and must reach nobody else.
  // Only the holder of exchangeTurn uses it.
  bool replyOwed = false;
  DirectoryWatch* directoryWatch = nullptr;
};

}  // namespace instances

#endif  // INSTANCES_DRIVER_INSTANCE_H_
