// Reading web origins and judging Origin headers against a list of them.
#include "origin/web_origin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace origin {
namespace {

TEST(WebOriginTest, ReadsOriginsWithoutRegardToCase) {
  struct Case {
    const char* text;
    WebOrigin expected;
  };
  const Case cases[] = {
      {"http://pos.example.com", {"http", "pos.example.com", 80}},
      {"https://pos.example.com", {"https", "pos.example.com", 443}},
      {"HTTPS://POS.Example.COM", {"https", "pos.example.com", 443}},
      {"http://127.0.0.1:8081", {"http", "127.0.0.1", 8081}},
      {"https://till-1.shop_net.local:1",
       {"https", "till-1.shop_net.local", 1}},
      {"http://localhost:65535", {"http", "localhost", 65535}},
      {"http://h:080", {"http", "h", 80}},
      {"http://[::1]:8081", {"http", "[::1]", 8081}},
      {"http://[FE80::A:b]", {"http", "[fe80::a:b]", 80}},
      {"https://[2001:db8:0:0:0:0:0:1]",
       {"https", "[2001:db8:0:0:0:0:0:1]", 443}},
      {"http://[1::]", {"http", "[1::]", 80}},
      {"http://[::]", {"http", "[::]", 80}},
  };
  for (const Case& row : cases) {
    std::string problem;
    std::optional<WebOrigin> parsed = parseWebOrigin(row.text, &problem);
    ASSERT_TRUE(parsed.has_value()) << row.text << ": " << problem;
    EXPECT_EQ(*parsed, row.expected) << row.text;
  }
}

TEST(WebOriginTest, WritesOriginsAsBrowsersDo) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"HTTPS://POS.Example.COM:443", "https://pos.example.com"},
      {"http://h:080", "http://h"},
      {"https://h:80", "https://h:80"},
      {"http://127.0.0.1:8081", "http://127.0.0.1:8081"},
      {"http://[FE80::A:b]:8081", "http://[fe80::a:b]:8081"},
  };
  for (const auto& row : cases) {
    std::optional<WebOrigin> parsed = parseWebOrigin(row.text);
    ASSERT_TRUE(parsed.has_value()) << row.text;
    EXPECT_EQ(toText(*parsed), row.written) << row.text;
  }
}

TEST(WebOriginTest, RefusesWhatIsNoOriginAndSaysWhy) {
  struct Case {
    const char* text;
    const char* problemStart;
  };
  const Case cases[] = {
      {"null", "\"null\" is what sandboxed frames"},
      {"NULL", "\"null\" is what sandboxed frames"},
      {"", "no scheme"},
      {"pos.example.com", "no scheme"},
      {"//pos.example.com", "no scheme"},
      {"://pos.example.com", "the scheme is neither"},
      {"ftp://pos.example.com", "the scheme is neither"},
      {"file:///C:/pos/index.html", "the scheme is neither"},
      {"*", "wildcards"},
      {"https://*.example.com", "wildcards"},
      {"http://pos.example.com/", "a path"},
      {"http://pos.example.com/till", "a path"},
      {"http://pos.example.com?a=1", "a path"},
      {"http://pos.example.com#top", "a path"},
      {"http://user:pw@pos.example.com", "it names a user"},
      {"http://", "no host"},
      {"http://:8080", "no host"},
      {"http://pos example.com", "the host holds"},
      {"http://caf\xc3\xa9.example", "the host holds"},
      {"http://pos.example.com%2f", "the host holds"},
      {" http://pos.example.com", "the scheme is neither"},
      {"http://pos.example.com ", "the host holds"},
      {"http://h:", "the port"},
      {"http://h:0", "the port"},
      {"http://h:65536", "the port"},
      {"http://h:123456", "the port"},
      {"http://h:8o", "the port"},
      {"http://h:80:81", "the port"},
      {"http://[::1", "the IPv6 address"},
      {"http://[]", "the IPv6 address"},
      {"http://[1:2:3:4:5:6:7]", "the IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]", "the IPv6 address"},
      {"http://[1::2::3]", "the IPv6 address"},
      {"http://[:1]", "the IPv6 address"},
      {"http://[12345::]", "the IPv6 address"},
      {"http://[::g]", "the IPv6 address"},
      {"http://[::1]x", "the port"},
  };
  for (const Case& row : cases) {
    std::string problem;
    EXPECT_FALSE(parseWebOrigin(row.text, &problem).has_value()) << row.text;
    EXPECT_EQ(problem.rfind(row.problemStart, 0), 0u)
        << row.text << ": " << problem;
  }
}

TEST(OriginListTest, SplitsAtCommasAndWhiteSpace) {
  std::string badItem;
  std::string problem;
  std::optional<OriginList> list = OriginList::parse(
      " https://pos.example.com/,http://127.0.0.1:8081\n\thttp://[::1]:8081 ,,",
      &badItem, &problem);
  ASSERT_TRUE(list.has_value()) << badItem << ": " << problem;
  const std::vector<WebOrigin> expected = {
      {"https", "pos.example.com", 443},
      {"http", "127.0.0.1", 8081},
      {"http", "[::1]", 8081},
  };
  EXPECT_EQ(list->origins(), expected);

  std::optional<OriginList> empty =
      OriginList::parse(" , ", &badItem, &problem);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->origins().empty());
  EXPECT_FALSE(empty->allows("http://127.0.0.1:8081"));
}

TEST(OriginListTest, NamesTheFirstItemThatIsNoOrigin) {
  struct Case {
    const char* text;
    const char* badItem;
  };
  const Case cases[] = {
      {"https://pos.example.com, https://pos.example.com/till, *",
       "https://pos.example.com/till"},
      {"http://a.example null", "null"},
      {"http://a.example//", "http://a.example//"},
      {"http:///", "http:///"},
      {"*", "*"},
  };
  for (const Case& row : cases) {
    std::string badItem;
    std::string problem;
    EXPECT_FALSE(OriginList::parse(row.text, &badItem, &problem).has_value())
        << row.text;
    EXPECT_EQ(badItem, row.badItem) << row.text;
    EXPECT_FALSE(problem.empty()) << row.text;
  }
}

TEST(OriginListTest, AllowsExactlyTheListedSchemeHostAndPort) {
  std::string badItem;
  std::string problem;
  std::optional<OriginList> list = OriginList::parse(
      "https://pos.example.com, http://127.0.0.1:8081, http://[::1]:8081",
      &badItem, &problem);
  ASSERT_TRUE(list.has_value());
  struct Case {
    const char* header;
    bool allowed;
  };
  const Case cases[] = {
      {"https://pos.example.com", true},
      {"https://pos.example.com:443", true},
      {"HTTPS://POS.EXAMPLE.COM", true},
      {"http://127.0.0.1:8081", true},
      {"http://[::1]:8081", true},
      {"http://pos.example.com", false},
      {"https://pos.example.com:8443", false},
      {"https://www.pos.example.com", false},
      {"https://pos.example.com.evil.example", false},
      {"https://pos.example.co", false},
      {"http://127.0.0.1", false},
      {"http://127.0.0.1:8082", false},
      {"https://127.0.0.1:8081", false},
      {"http://localhost:8081", false},
      {"http://[::1]:8082", false},
      {"https://pos.example.com/", false},
      {"null", false},
      {"", false},
      {"https://pos.example.com, http://evil.example", false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(list->allows(row.header), row.allowed) << row.header;
  }
}

}  // namespace
}  // namespace origin
