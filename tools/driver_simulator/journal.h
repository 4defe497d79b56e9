// The file in which the driver simulator records every receipt it received,
// one line each: the port suffix, "#" and the receipt's running number, a
// blank, and the receipt's bytes in escaped form. Thread-safe.
#ifndef TOOLS_DRIVER_SIMULATOR_JOURNAL_H_
#define TOOLS_DRIVER_SIMULATOR_JOURNAL_H_

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace simulator {

class Journal final {
 public:
  Journal() = default;  // records nothing
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Appends to `path` from now on; false when it cannot be opened.
  bool open(const std::string& path);

  // Appends one line and flushes it, so a reader sees it at once. A failed
  // write is ignored.
  void record(int32_t comPort, unsigned number, const std::string& receipt);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

}  // namespace simulator

#endif  // TOOLS_DRIVER_SIMULATOR_JOURNAL_H_
