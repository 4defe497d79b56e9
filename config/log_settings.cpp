#include "config/log_settings.h"

#include "config/xml_reader.h"

namespace config {
namespace {

int32_t toIntegerAtLeast(const std::string& text, int32_t least,
                         const char* settingName, int line) {
  int32_t value = toInteger(text);
  if (value < least) {
    failReading("Could not use \"" + text + "\" for " + settingName, __FILE__,
                line, ": it must be " + std::to_string(least) + " or more");
  }
  return value;
}

}  // namespace

int32_t toLogFileSize(const std::string& text, const char* settingName) {
  return toIntegerAtLeast(text, 0, settingName, __LINE__);
}

int32_t toLogFileCount(const std::string& text, const char* settingName) {
  return toIntegerAtLeast(text, 1, settingName, __LINE__);
}

bool toBoolean(const std::string& text, const char* settingName) {
  if (text == "true") return true;
  if (text == "false") return false;
  failReading("Could not convert \"" + text + "\" of " + settingName +
                  " to true or false",
              __FILE__, __LINE__);
}

}  // namespace config
