#include "platform/console_line.h"

#include <cstdio>

namespace platform {

void writeConsoleLine(const std::string& line) {
  std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), stdout);
  std::fflush(stdout);
}

void writeErrorLine(int error) {
  writeConsoleLine("Error: " + std::to_string(static_cast<unsigned>(error)));
}

}  // namespace platform
