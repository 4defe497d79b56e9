#include "config/client_limits.h"

#include "config/xml_reader.h"

namespace config {

int32_t toLimit(const std::string& text, const char* settingName, int32_t least,
                int32_t most) {
  int32_t value = toInteger(text);
  if (value < least || value > most) {
    failReading(
        "Could not convert \"" + text + "\" of " + settingName + " to a limit",
        __FILE__, __LINE__,
        ": write a whole number from " + std::to_string(least) + " to " +
            std::to_string(most));
  }
  return value;
}

}  // namespace config
