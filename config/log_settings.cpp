#include "config/log_settings.h"

#include "config/xml_reader.h"

namespace config {

bool toBoolean(const std::string& text, const char* settingName) {
  if (text == "true") return true;
  if (text == "false") return false;
  failReading("Could not convert \"" + text + "\" of " + settingName +
                  " to true or false",
              __FILE__, __LINE__);
}

}  // namespace config
