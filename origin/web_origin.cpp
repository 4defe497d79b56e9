#include "origin/web_origin.h"

#include <algorithm>

namespace origin {
namespace {

constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kListSeparators = ", \t\r\n";
constexpr int kMaxPort = 65535;
constexpr size_t kMaxPortDigits = 5;
constexpr size_t kMaxIpv6GroupDigits = 4;
constexpr int kIpv6Groups = 8;

struct Scheme {
  std::string_view name;
  int defaultPort;
};

// The schemes of pages that can call the service over the network.
constexpr Scheme kSchemes[] = {{"http", 80}, {"https", 443}};

// Byte tests of our own: the <cctype> ones depend on the locale and are
// undefined for the negative chars of UTF-8 text.
bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isHostNameChar(char c) {
  return isAsciiLetter(c) || isDigit(c) || c == '-' || c == '.' || c == '_';
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

const Scheme* findScheme(std::string_view lowerName) {
  for (const Scheme& scheme : kSchemes) {
    if (scheme.name == lowerName) return &scheme;
  }
  return nullptr;
}

// Groups of one to four hex digits between colons, eight of them, or fewer
// with one "::" standing for the groups left out.
bool isIpv6Address(std::string_view address) {
  size_t compressed = address.find("::");
  if (compressed != std::string_view::npos &&
      address.find("::", compressed + 1) != std::string_view::npos) {
    return false;
  }
  int groups = 0;
  for (size_t start = 0;;) {
    size_t colon = address.find(':', start);
    std::string_view group = address.substr(start, colon - start);
    if (group.size() > kMaxIpv6GroupDigits ||
        !std::all_of(group.begin(), group.end(), isHexDigit)) {
      return false;
    }
    // Only the colons of the "::" may enclose an empty group.
    bool insideCompression = compressed != std::string_view::npos &&
                             start >= compressed && start <= compressed + 2;
    if (!group.empty()) {
      ++groups;
    } else if (!insideCompression) {
      return false;
    }
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return compressed != std::string_view::npos ? groups < kIpv6Groups
                                              : groups == kIpv6Groups;
}

bool parsePort(std::string_view digits, int& port) {
  if (digits.empty() || digits.size() > kMaxPortDigits ||
      !std::all_of(digits.begin(), digits.end(), isDigit)) {
    return false;
  }
  int value = 0;
  for (char digit : digits) value = value * 10 + (digit - '0');
  if (value < 1 || value > kMaxPort) return false;
  port = value;
  return true;
}

}  // namespace

std::string toText(const WebOrigin& origin) {
  std::string text = origin.scheme + std::string(kSchemeEnd) + origin.host;
  const Scheme* scheme = findScheme(origin.scheme);
  if (scheme == nullptr || scheme->defaultPort != origin.port) {
    text += ":" + std::to_string(origin.port);
  }
  return text;
}

std::optional<WebOrigin> parseWebOrigin(std::string_view text,
                                        std::string* problem) {
  auto reject = [problem](const char* why) -> std::optional<WebOrigin> {
    if (problem != nullptr) *problem = why;
    return std::nullopt;
  };
  if (lowerCase(text) == "null") {
    return reject(
        "\"null\" is what sandboxed frames and pages from local files send, "
        "whatever site made them");
  }
  if (text.find('*') != std::string_view::npos) {
    return reject("wildcards are not allowed; list each origin");
  }
  size_t schemeEnd = text.find(kSchemeEnd);
  if (schemeEnd == std::string_view::npos) {
    return reject("no scheme; write http:// or https:// before the host");
  }
  std::string scheme = lowerCase(text.substr(0, schemeEnd));
  const Scheme* known = findScheme(scheme);
  if (known == nullptr) return reject("the scheme is neither http nor https");

  std::string_view authority = text.substr(schemeEnd + kSchemeEnd.size());
  if (authority.find_first_of("/?#") != std::string_view::npos) {
    return reject("a path, query or fragment follows the host");
  }
  if (authority.find('@') != std::string_view::npos) {
    return reject("it names a user");
  }
  std::string_view host;
  std::string_view afterHost;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos ||
        !isIpv6Address(authority.substr(1, close - 1))) {
      return reject("the IPv6 address in brackets is not well formed");
    }
    host = authority.substr(0, close + 1);
    afterHost = authority.substr(close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
    afterHost = authority.substr(host.size());
    if (host.empty()) return reject("no host");
    if (!std::all_of(host.begin(), host.end(), isHostNameChar)) {
      return reject(
          "the host holds a character that host names do not have (an "
          "international name is written in its xn-- form)");
    }
  }
  int port = known->defaultPort;
  if (!afterHost.empty() &&
      (afterHost.front() != ':' || !parsePort(afterHost.substr(1), port))) {
    return reject("the port is not a number from 1 to 65535");
  }
  return WebOrigin{scheme, lowerCase(host), port};
}

std::optional<OriginList> OriginList::parse(std::string_view text,
                                            std::string* badItem,
                                            std::string* problem) {
  OriginList list;
  for (size_t start = text.find_first_not_of(kListSeparators);
       start != std::string_view::npos;
       start = text.find_first_not_of(kListSeparators, start)) {
    size_t end =
        std::min(text.find_first_of(kListSeparators, start), text.size());
    std::string_view item = text.substr(start, end - start);
    start = end;
    std::string_view origin = item;
    // "https://pos.example.com/" as copied from an address bar; a second
    // slash would leave "scheme:/" and is left for the parser to refuse.
    if (origin.size() >= 2 && origin.back() == '/' &&
        origin[origin.size() - 2] != '/') {
      origin.remove_suffix(1);
    }
    std::optional<WebOrigin> parsed = parseWebOrigin(origin, problem);
    if (!parsed) {
      *badItem = std::string(item);
      return std::nullopt;
    }
    list.origins_.push_back(*parsed);
  }
  return list;
}

bool OriginList::allows(std::string_view originHeader) const {
  std::optional<WebOrigin> origin = parseWebOrigin(originHeader);
  return origin &&
         std::find(origins_.begin(), origins_.end(), *origin) != origins_.end();
}

}  // namespace origin
