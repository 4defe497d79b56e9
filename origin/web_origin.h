// Web origins: the scheme, host and port that a browser names in the Origin
// header of a request made by script or by a form on a page. Used to read the
// configured list of trusted origins and to judge each request's header
// against it. Pure functions and read-only values: any thread.
#ifndef ORIGIN_WEB_ORIGIN_H_
#define ORIGIN_WEB_ORIGIN_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace origin {

struct WebOrigin {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case; an IPv6 literal keeps its brackets
  int port = 0;        // always explicit: the scheme's default when unwritten

  bool operator==(const WebOrigin& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

// Parses an origin as a browser writes it: "scheme://host" or
// "scheme://host:port", nothing before or after. Scheme and host are taken
// without regard to case; the host is a name, a dotted IPv4 address or an
// IPv6 literal in brackets. Returns nullopt for anything else ("null", a
// path, a wildcard, user information, another scheme) and then sets
// `problem`, when given, to what is wrong, worded to follow "not a web
// origin: ".
std::optional<WebOrigin> parseWebOrigin(std::string_view text,
                                        std::string* problem = nullptr);

// The origin as a browser writes it: lower case, the port only when it is
// not the scheme's default ("https://pos.example.com", "http://[::1]:8081").
std::string toText(const WebOrigin& origin);

// The web origins whose pages may call the service.
class OriginList final {
 public:
  // Parses `text`: origins separated by commas and white space. An origin may
  // end in one "/", as an address bar shows it. A text with no item gives an
  // empty list, which allows no origin. Returns nullopt at the first item
  // that is not an origin, and then sets `badItem` to that item and
  // `problem` to what is wrong with it (see parseWebOrigin()).
  static std::optional<OriginList> parse(std::string_view text,
                                         std::string* badItem,
                                         std::string* problem);

  // True when `originHeader`, the value of a request's Origin header, names
  // one of the list's origins: the same scheme, host and port, the default
  // port of the scheme implied. A value that is not an origin ("null", say)
  // is never allowed.
  bool allows(std::string_view originHeader) const;

  const std::vector<WebOrigin>& origins() const { return origins_; }

 private:
  std::vector<WebOrigin> origins_;
};

}  // namespace origin

#endif  // ORIGIN_WEB_ORIGIN_H_
