#include "config/access_settings.h"

#include "config/xml_reader.h"

namespace config {
namespace {

constexpr int kIpv4Parts = 4;
constexpr int kMaxIpv4Part = 255;
constexpr size_t kMaxIpv4PartDigits = 3;

bool isIpv4Part(const std::string& part) {
  if (part.empty() || part.size() > kMaxIpv4PartDigits) return false;
  if (part.size() > 1 && part[0] == '0') return false;
  int value = 0;
  for (char digit : part) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  return value <= kMaxIpv4Part;
}

bool isIpv4Address(const std::string& text) {
  int parts = 0;
  for (size_t start = 0;; ++parts) {
    size_t dot = text.find('.', start);
    if (!isIpv4Part(text.substr(start, dot - start))) return false;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts + 1 == kIpv4Parts;
}

}  // namespace

origin::OriginList toAllowedOrigins(const std::string& text,
                                    const char* settingName) {
  std::string badItem;
  std::string problem;
  std::optional<origin::OriginList> list =
      origin::OriginList::parse(text, &badItem, &problem);
  if (!list) {
    failReading("Could not convert \"" + badItem + "\" of " + settingName +
                    " to a web origin",
                __FILE__, __LINE__,
                ": " + problem +
                    ". An origin is scheme://host or scheme://host:port, "
                    "such as https://pos.example.com");
  }
  return *list;
}

std::string toServerAddress(const std::string& text, const char* settingName) {
  if (!isIpv4Address(text)) {
    failReading("Could not convert \"" + text + "\" of " + settingName +
                    " to an IPv4 address",
                __FILE__, __LINE__,
                ": write four numbers from 0 to 255 separated by dots, such "
                "as 127.0.0.1");
  }
  return text;
}

}  // namespace config
