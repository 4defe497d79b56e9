// One configured driver link: what the configuration says of it, and the
// runtime it has once started (link_runtime.h). The configuration loader
// fills it on the main thread during start-up, before any other thread that
// reads it exists; afterwards, of these fields, only `waitTimeout` changes.
#ifndef INSTANCES_DRIVER_INSTANCE_H_
#define INSTANCES_DRIVER_INSTANCE_H_

#include <atomic>
#include <cstdint>
#include <string>

namespace instances {

struct LinkRuntime;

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

// A plain value: copies share the runtime, and no copy owns it.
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
  // unsigned count (-1 never runs out). Connection threads may set it to -1
  // while others read it.
  AtomicInt32 waitTimeout;
  // Set by startLinks() before any other thread reads it; null while the
  // link is only configured.
  LinkRuntime* runtime = nullptr;
};

}  // namespace instances

#endif  // INSTANCES_DRIVER_INSTANCE_H_
