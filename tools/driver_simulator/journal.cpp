#include "tools/driver_simulator/journal.h"

#include "instances/exchange_names.h"
#include "tools/driver_simulator/escapes.h"

namespace simulator {

Journal::~Journal() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Journal::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "ab");
  return file_ != nullptr;
}

void Journal::record(int32_t comPort, unsigned number,
                     const std::string& receipt) {
  if (file_ == nullptr) return;
  std::string line = instances::portSuffix(comPort) + " #" +
                     std::to_string(number) + " " + encodeEscapes(receipt) +
                     "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace simulator
