#include "host/console_line.h"

#include <cstdio>

namespace host {

void writeConsoleLine(const std::string& line) {
  std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), stdout);
  std::fflush(stdout);
}

}  // namespace host
