// The optional settings that narrow who may print: the web origins whose
// pages may call the service, and the one address the listener binds. Each
// is absent by default, which leaves the service open to pages of any origin
// on every interface. Main thread only, like the loader.
#ifndef CONFIG_ACCESS_SETTINGS_H_
#define CONFIG_ACCESS_SETTINGS_H_

#include <optional>
#include <string>

#include "origin/web_origin.h"

namespace config {

struct AccessSettings {
  // Unset: pages of any origin may call the service.
  std::optional<origin::OriginList> allowedOrigins;
  // An IPv4 address in dotted decimal; empty: all interfaces.
  std::string serverAddress;
};

// Reads `text`, the value of the setting `settingName`, as a list of web
// origins (origin::OriginList::parse()). Throws std::runtime_error naming
// the first item that is not an origin and what is wrong with it.
origin::OriginList toAllowedOrigins(const std::string& text,
                                    const char* settingName);

// Reads `text`, the value of the setting `settingName`, as an IPv4 address:
// four decimal numbers from 0 to 255 separated by dots, without leading
// zeros, which some readers take for octal. Returns it as written. Throws
// std::runtime_error for any other text.
std::string toServerAddress(const std::string& text, const char* settingName);

}  // namespace config

#endif  // CONFIG_ACCESS_SETTINGS_H_
