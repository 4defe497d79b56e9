#include "instances/exchange_names.h"

#include <cstdio>

namespace instances {

std::string portSuffix(int32_t comPort) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(comPort));
  return digits;
}

std::string exchangeFileName(const char* baseName, int32_t comPort) {
  return std::string(baseName) + "." + portSuffix(comPort);
}

}  // namespace instances
