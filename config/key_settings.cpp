#include "config/key_settings.h"

#include "config/xml_reader.h"

namespace config {

int32_t toPositiveNumber(const std::string& text, const char* settingName) {
  int32_t number = toInteger(text);
  if (number < 1) {
    failReading("Could not convert \"" + text + "\" of " + settingName +
                    " to a number of 1 or more",
                __FILE__, __LINE__);
  }
  return number;
}

}  // namespace config
