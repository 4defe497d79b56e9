// The configuration loader: the defaults it starts from and, as the service
// runs it, a configuration file in a temporary directory, the real binary,
// its console lines and exit status.
#include "config/config_loader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

const char kDefaultDirLines[] =
    "WorkingDir: C:\\ProgramData\\ZIVAZAR1\n"
    "Unable to open directory C:\\ProgramData\\ZIVAZAR1. GLE=2. "
    "Terminating...\n";

std::string appSettings(const std::string& children) {
  return "<configuration><appSettings>" + children +
         "</appSettings></configuration>";
}

std::string varnolt(const std::string& children) {
  return "<configuration><Varnolt>" + children + "</Varnolt></configuration>";
}

std::string vesk1Configs(const std::string& children) {
  return varnolt("<ServerPort value=\"{port}\"/><Vesk1Configs>" + children +
                 "</Vesk1Configs>");
}

std::string link(int comPort, const std::string& workingDir) {
  return "<Config vesk1Password=\"pw\" vesk1WaitTimeout=\"5000\" comPort=\"" +
         std::to_string(comPort) + "\" workingDir=\"" + workingDir + "\"/>";
}

std::string linkLine(int comPort, const std::string& workingDir) {
  return "ComPort: " + std::to_string(comPort) +
         ", ServerPort: {port}, Vesk1WaitTimeout: 5000, WorkingDir: " +
         workingDir + "\n";
}

// `text` with {port} replaced, and each {dir} with the names after it, such
// as {dir}/a, by that path as the service names it.
std::string fill(std::string text, int port, const std::string& dir) {
  const std::string portMarker = "{port}";
  const std::string portValue = std::to_string(port);
  for (size_t at = text.find(portMarker); at != std::string::npos;
       at = text.find(portMarker, at + portValue.size())) {
    text.replace(at, portMarker.size(), portValue);
  }
  static const std::regex dirPath(R"(\{dir\}((/[A-Za-z0-9_]+)*))");
  std::string filled;
  auto from = text.cbegin();
  for (std::sregex_iterator path(text.begin(), text.end(), dirPath), end;
       path != end; ++path) {
    filled.append(from, (*path)[0].first);
    filled += servicePath(dir + (*path)[1].str());
    from = (*path)[0].second;
  }
  filled.append(from, text.cend());
  return filled;
}

// True when `actual` is `expected` where each "<@>" in `expected` stands for
// a location tag " <file@line>" of the reading code.
bool matchesWithTags(const std::string& actual, const std::string& expected) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  std::string pattern;
  size_t from = 0;
  for (size_t tag = expected.find("<@>");; tag = expected.find("<@>", from)) {
    std::string literal = expected.substr(from, tag - from);
    pattern += std::regex_replace(literal, special, R"(\$&)");
    if (tag == std::string::npos) break;
    pattern += R"( <[a-z_]+\.cpp@[0-9]+>)";
    from = tag + 3;
  }
  return std::regex_match(actual, std::regex(pattern));
}

// A directory for one run, with the subdirectories a and b for working
// directories.
struct RunDir {
  RunDir() {
    std::filesystem::create_directory(dir.file("a"));
    std::filesystem::create_directory(dir.file("b"));
  }
  std::string fill(const std::string& text) const {
    return testing_support::fill(text, port, dir.path());
  }
  TempDir dir;
  // The system chooses the port that a listening service binds.
  int port = 0;
};

TEST(ConfigLoaderTest, WritesOneLinePerStoredInstance) {
  struct Case {
    const char* name;
    std::string xml;
    std::string out;  // standard output up to the start line
    bool listens;     // false: the start-up ends with status 1
  };
  std::string sixtyFourPorts;
  std::string sixtyFourLines;
  for (int port = 1; port <= 64; ++port) {
    sixtyFourPorts += link(port, "{dir}/a");
    sixtyFourLines += linkLine(port, "{dir}/a");
  }
  const Case cases[] = {
      {"defaults with a server port",
       appSettings(R"(<add key="serverPort" value="8080"/>)"),
       std::string("ComPort: 1, ServerPort: 8080, Vesk1WaitTimeout: 60000, ") +
           kDefaultDirLines,
       false},
      {"empty appSettings", appSettings(""),
       std::string("ComPort: 1, ServerPort: 0, Vesk1WaitTimeout: 60000, ") +
           kDefaultDirLines,
       false},
      {"only comPort", appSettings(R"(<add key="comPort" value="3"/>)"),
       std::string("ComPort: 3, ServerPort: 0, Vesk1WaitTimeout: 60000, ") +
           kDefaultDirLines,
       false},
      {"every key, the last of a repeated key wins",
       appSettings(R"(<add key="comPort" value="2"/>
                      <add key="vesk1Password" value="pw"/>
                      <add key="vesk1WaitTimeout" value="-1"/>
                      <add key="serverPort" value="1"/>
                      <add key="workingDir" value="{dir}/b"/>
                      <add key="serverPort" value="{port}"/>
                      <add key="workingDir" value="{dir}/a"/>
                      <add key="comPort" value="5"/>)"),
       "ComPort: 5, ServerPort: {port}, Vesk1WaitTimeout: -1, "
       "WorkingDir: {dir}/a\n",
       true},
      {"comments, text, declarations and unrecognised keys are skipped",
       appSettings(R"(<!-- comPort 7 -->text<![CDATA[<add/>]]>
                      <?XML version="1.0"?>
                      <add key="ComPort" value="9"/><add key="foo"/>
                      <setting key="serverPort" value="{port}"/>
                      <add key="workingDir" value="{dir}/a"/>)"),
       "ComPort: 1, ServerPort: {port}, Vesk1WaitTimeout: 60000, "
       "WorkingDir: {dir}/a\n",
       true},
      {"appSettings wins over a faulty Varnolt",
       R"(<configuration><Varnolt><ServerPort value="1"/></Varnolt>
            <appSettings><add key="serverPort" value="{port}"/>
              <add key="workingDir" value="{dir}/a"/></appSettings>
          </configuration>)",
       "ComPort: 1, ServerPort: {port}, Vesk1WaitTimeout: 60000, "
       "WorkingDir: {dir}/a\n",
       true},
      {"lines in document order, comments skipped",
       vesk1Configs(link(2, "{dir}/a") + "<!-- port 3 -->" +
                    link(1, "{dir}/b")),
       linkLine(2, "{dir}/a") + linkLine(1, "{dir}/b"), true},
      {"instances are prepared in port order",
       vesk1Configs(link(2, "{dir}/none2") + link(1, "{dir}/none1")),
       linkLine(2, "{dir}/none2") + linkLine(1, "{dir}/none1") +
           "Unable to open directory {dir}/none1. GLE=2. Terminating...\n",
       false},
      {"a repeated port takes the later child",
       vesk1Configs(link(2, "{dir}/none") + link(2, "{dir}/a")),
       linkLine(2, "{dir}/none") + linkLine(2, "{dir}/a"), true},
      {"empty Vesk1Configs", vesk1Configs(""), "", true},
      {"64 ports, one of them twice",
       vesk1Configs(sixtyFourPorts + link(1, "{dir}/b")),
       sixtyFourLines + linkLine(1, "{dir}/b"), true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RunDir run;
    writeConfig(run.dir, run.fill(row.xml));
    auto service = startService(run.dir);
    std::string expected = serviceText(run.fill(row.out));
    if (row.listens) {
      EXPECT_TRUE(
          service->waitFor(Stream::kErr, "Socket connection successful"))
          << service->output(Stream::kErr);
      expected += serviceText(
          "Listening on 0.0.0.0:" + std::to_string(listeningPort(*service)) +
          " (HTTP), allowed origins: any\n");
    } else {
      EXPECT_EQ(service->waitExit(), 1);
    }
    service->waitFor(Stream::kOut, expected);
    EXPECT_EQ(service->output(Stream::kOut), expected);
  }
}

// Stands for a configuration file name that names a directory.
const char kDirectoryInstead[] = "(a directory)";

TEST(ConfigLoaderTest, BadConfigurationEndsWithItsMessage) {
  struct Case {
    const char* name;
    const char* xml;  // nullptr: no configuration file
    std::string err;  // all of standard error; "<@>" is a location tag
    std::string out = "";
  };
  std::string sixtyFivePorts;
  std::string sixtyFourLines;
  for (int port = 1; port <= 65; ++port) {
    sixtyFivePorts += link(port, "{dir}/a");
    if (port <= 64) sixtyFourLines += linkLine(port, "{dir}/a");
  }
  std::string tooMany = vesk1Configs(sixtyFivePorts);
  std::string outOfRange = vesk1Configs(
      link(1, "{dir}/a") +
      R"(<Config vesk1Password="" vesk1WaitTimeout="4294967295" comPort="2"
                 workingDir="{dir}/b"/>)");
  std::string badComPort =
      vesk1Configs(R"(<Config vesk1Password="" vesk1WaitTimeout="1"
                              comPort=" " workingDir="{dir}/b"/>)");
  std::string missingServerPort =
      varnolt("<Vesk1Configs>" + link(1, "{dir}/a") + "</Vesk1Configs>");
  std::string missingVesk1Configs =
      varnolt(R"(<ServerPort value="{port}"/><Vesk1configs/>)");
  const Case cases[] = {
      {"no file", nullptr,
       "Couldn't load Varnolt.exe.config<@>\nDescription: Failed to open file"
       "\nFile: Varnolt.exe.config\nLine: 0\nColumn: 0"},
      {"a directory instead of the file", kDirectoryInstead,
       "Couldn't load Varnolt.exe.config<@>\nDescription: Failed to open file"
       "\nFile: Varnolt.exe.config\nLine: 0\nColumn: 0"},
      {"not well-formed", "<configuration><appSettings></configuration>",
       "Couldn't load Varnolt.exe.config<@>\nDescription: Error reading end "
       "tag.\nFile: Varnolt.exe.config\nLine: 1\nColumn: 29"},
      {"empty file", "",
       "Couldn't load Varnolt.exe.config<@>\nDescription: Error document "
       "empty.\nFile: Varnolt.exe.config\nLine: 0\nColumn: 0"},
      {"no configuration", "<?xml version=\"1.0\"?><settings/>",
       "Element (Varnolt.exe.config) does NOT contain a child with the value "
       "of 'configuration'<@>"},
      {"neither layout",
       "<configuration><AppSettings/><varnolt/></configuration>",
       "No \"appSettings\" nor \"Varnolt\" element!"},
      {"setting without key",
       R"(<configuration><appSettings><add key="comPort" value="2"/><clear/>
          </appSettings></configuration>)",
       "Attribute 'key' does not exist<@>"},
      {"recognised key without value",
       R"(<configuration><appSettings><add key="foo"/><add key="comPort"/>
          </appSettings></configuration>)",
       "Attribute 'value' does not exist<@>"},
      {"bad integer",
       R"(<configuration><appSettings><add key="serverPort" value="x8080"/>
          </appSettings></configuration>)",
       "Could not convert \"x8080\" to target type<@>\n"
       "The setting serverPort takes a whole number from -2147483648 to "
       "2147483647\n"},
      {"processing instruction among the settings",
       R"(<configuration><appSettings><?foo?></appSettings></configuration>)",
       "Type is unsupported<@>"},
      {"missing ServerPort", missingServerPort.c_str(),
       "Element (Varnolt) does NOT contain a child with the value of "
       "'ServerPort'<@>"},
      {"ServerPort without value",
       R"(<configuration><Varnolt><ServerPort/><Vesk1Configs/></Varnolt>
          </configuration>)",
       "Attribute 'value' does not exist<@>"},
      {"missing Vesk1Configs", missingVesk1Configs.c_str(),
       "Element (Varnolt) does NOT contain a child with the value of "
       "'Vesk1Configs'<@>"},
      {"the first missing attribute is named",
       R"(<configuration><Varnolt><ServerPort value="1"/><Vesk1Configs>
          <Config vesk1Password="" comPort="1"/></Vesk1Configs></Varnolt>
          </configuration>)",
       "Attribute 'vesk1WaitTimeout' does not exist<@>"},
      {"blank comPort", badComPort.c_str(),
       "Could not convert \" \" to target type<@>\n"
       "The setting comPort takes a whole number from -2147483648 to "
       "2147483647\n"},
      {"time-out out of range after a stored instance", outOfRange.c_str(),
       "Could not convert \"4294967295\" to target type<@>\n"
       "The setting vesk1WaitTimeout takes a whole number from -2147483648 to "
       "2147483647\n",
       linkLine(1, "{dir}/a")},
      {"declaration among the instances",
       R"(<configuration><Varnolt><ServerPort value="1"/><Vesk1Configs>
          <!DOCTYPE Config></Vesk1Configs></Varnolt></configuration>)",
       "Type is unsupported<@>"},
      {"a certificate without its key",
       R"(<configuration><appSettings>
          <add key="serverCertificate" value="server.pem"/>
          </appSettings></configuration>)",
       "Key 'serverKey' does not exist<@>"},
      {"a key without its certificate",
       R"(<configuration><Varnolt><ServerPort value="1"/>
          <ServerKey value="server.key"/><Vesk1Configs/></Varnolt>
          </configuration>)",
       "Element (Varnolt) does NOT contain a child with the value of "
       "'ServerCertificate'<@>"},
      {"ServerCertificate without value",
       R"(<configuration><Varnolt><ServerPort value="1"/>
          <ServerCertificate/><ServerKey value="server.key"/><Vesk1Configs/>
          </Varnolt></configuration>)",
       "Attribute 'value' does not exist<@>"},
      {"a negative log file size",
       R"(<configuration><appSettings><add key="logFileSize" value="-1"/>
          </appSettings></configuration>)",
       "Could not convert \"-1\" of logFileSize to a number from 0 to "
       "2147483647<@>"},
      {"no log file kept",
       R"(<configuration><Varnolt><ServerPort value="1"/>
          <LogFileCount value="0"/><Vesk1Configs/></Varnolt>
          </configuration>)",
       "Could not convert \"0\" of LogFileCount to a number from 1 to "
       "2147483647<@>"},
      {"a log file count that is no number",
       R"(<configuration><appSettings><add key="logFileCount" value="five"/>
          </appSettings></configuration>)",
       "Could not convert \"five\" to target type<@>\n"
       "The setting logFileCount takes a whole number from 1 to 2147483647\n"},
      {"logReceipts neither true nor false",
       R"(<configuration><appSettings><add key="logReceipts" value="no"/>
          </appSettings></configuration>)",
       "Could not convert \"no\" of logReceipts to true or false<@>"},
      {"no time to keep idempotency keys",
       R"(<configuration><appSettings>
          <add key="idempotencyKeyRetention" value="0"/>
          </appSettings></configuration>)",
       "Could not convert \"0\" of idempotencyKeyRetention to a number from "
       "1 to 2147483647<@>"},
      {"no idempotency key kept",
       R"(<configuration><Varnolt><ServerPort value="1"/>
          <IdempotencyKeyLimit value="-5"/><Vesk1Configs/></Varnolt>
          </configuration>)",
       "Could not convert \"-5\" of IdempotencyKeyLimit to a number from 1 "
       "to 2147483647<@>"},
      {"more than 64 instances", tooMany.c_str(),
       "Too many driver instances: at most 64 COM ports can be configured",
       sixtyFourLines},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RunDir run;
    if (row.xml == kDirectoryInstead) {
      std::filesystem::create_directory(run.dir.file("Varnolt.exe.config"));
    } else if (row.xml != nullptr) {
      writeConfig(run.dir, run.fill(row.xml));
    }
    auto service = startService(run.dir);
    EXPECT_EQ(service->waitExit(), 1);
    std::string err = service->output(Stream::kErr);
    EXPECT_TRUE(matchesWithTags(err, serviceText(row.err))) << err;
    EXPECT_EQ(service->output(Stream::kOut), serviceText(run.fill(row.out)));
  }
}

// The status line of the reply to a pre-flight request from `origin`.
std::string preflightStatus(int port, const std::string& origin) {
  std::string reply =
      roundTrip(port, "OPTIONS / HTTP/1.1\r\nOrigin: " + origin +
                          "\r\nAccess-Control-Request-Method: POST\r\n\r\n");
  return reply.substr(0, reply.find("\r\n"));
}

TEST(ConfigLoaderTest, AccessSettingsTakeEffectInBothLayouts) {
  struct Case {
    const char* name;
    std::string xml;
    const char* allowed;  // an origin that may call; nullptr: none
    const char* refused;  // an origin that may not; nullptr: any may
    bool onlyOnLoopbackOne;
  };
  const std::string appWorkingDir =
      R"(<add key="serverPort" value="{port}"/>
         <add key="workingDir" value="{dir}/a"/>)";
  const std::string linkA =
      "<Vesk1Configs>" + link(1, "{dir}/a") + "</Vesk1Configs>";
  const Case cases[] = {
      {"appSettings", appSettings(appWorkingDir + R"(
         <add key="allowedOrigins"
              value="http://127.0.0.1:8081 https://pos.example.com/"/>
         <add key="serverAddress" value="127.0.0.1"/>)"),
       "https://pos.example.com", "http://127.0.0.1:8082", true},
      {"Varnolt",
       varnolt(R"(<ServerPort value="{port}"/>
                  <AllowedOrigins value="http://127.0.0.1:8081,http://[::1]"/>
                  <ServerAddress value="127.0.0.1"/>)" +
               linkA),
       "http://[::1]", "http://evil.example", true},
      {"the last of a repeated key wins", appSettings(appWorkingDir + R"(
         <add key="allowedOrigins" value="http://evil.example"/>
         <add key="serverAddress" value="127.0.0.1"/>
         <add key="allowedOrigins" value="http://127.0.0.1:8081"/>
         <add key="serverAddress" value="0.0.0.0"/>)"),
       "http://127.0.0.1:8081", "http://evil.example", false},
      {"an empty list allows no page",
       varnolt(R"(<ServerPort value="{port}"/><AllowedOrigins value=" "/>)" +
               linkA),
       nullptr, "http://127.0.0.1:8081", false},
      {"neither setting", varnolt(R"(<ServerPort value="{port}"/>)" + linkA),
       "http://evil.example", nullptr, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RunDir run;
    writeConfig(run.dir, run.fill(row.xml));
    auto service = startService(run.dir);
    ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
        << service->output(Stream::kErr);
    int port = listeningPort(*service);
    if (row.allowed != nullptr) {
      EXPECT_EQ(preflightStatus(port, row.allowed), "HTTP/1.1 200 OK");
    }
    if (row.refused != nullptr) {
      EXPECT_EQ(preflightStatus(port, row.refused), "HTTP/1.1 403 Forbidden");
    }
    EXPECT_EQ(connects("127.0.0.2", port), !row.onlyOnLoopbackOne);
  }
}

// The example configuration that the Windows installer writes lets only
// pages of its placeholder origin print, until the administrator names the
// shop's own.
TEST(ConfigLoaderTest, WindowsExampleRefusesPagesOfOriginsItDoesNotName) {
  std::string example = readFile(
      VARNOLT_SOURCE_DIR "/packaging/windows/Varnolt.exe.config.example");
  example =
      std::regex_replace(example, std::regex(R"(<ServerPort value="\d+")"),
                         R"(<ServerPort value="{port}")");
  example = std::regex_replace(example, std::regex(R"(workingDir="[^"]*")"),
                               R"(workingDir="{dir}/a")");
  RunDir run;
  writeConfig(run.dir, run.fill(example));
  auto service = startService(run.dir);
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);
  int port = listeningPort(*service);
  EXPECT_EQ(preflightStatus(port, "https://pos.example.com"),
            "HTTP/1.1 200 OK");
  EXPECT_EQ(preflightStatus(port, "http://127.0.0.1:8081"),
            "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(preflightStatus(port, "https://evil.example"),
            "HTTP/1.1 403 Forbidden");
}

// One listener setting in a configuration of either layout:
// an appSettings key in lower camel case, a Varnolt element in upper.
std::string accessSetting(const std::string& name, const std::string& value) {
  if (std::islower(static_cast<unsigned char>(name[0]))) {
    return appSettings(R"(<add key="workingDir" value="{dir}/a"/><add key=")" +
                       name + "\" value=\"" + value + "\"/>");
  }
  return varnolt(R"(<ServerPort value="{port}"/><)" + name + " value=\"" +
                 value + "\"/><Vesk1Configs>" + link(1, "{dir}/a") +
                 "</Vesk1Configs>");
}

// Starts the service with `setting` at `value` and expects it to end with
// status 1 and `expected` (matchesWithTags()) on standard error.
void expectSettingFails(const char* setting, const char* value,
                        const std::string& expected) {
  SCOPED_TRACE(std::string(setting) + "=" + value);
  RunDir run;
  writeConfig(run.dir, run.fill(accessSetting(setting, value)));
  auto service = startService(run.dir);
  EXPECT_EQ(service->waitExit(), 1);
  std::string err = service->output(Stream::kErr);
  EXPECT_TRUE(matchesWithTags(err, serviceText(expected))) << err;
  // The settings are read before any driver link is stored.
  EXPECT_EQ(service->output(Stream::kOut), "");
}

TEST(ConfigLoaderTest, BadAccessSettingsEndWithTheirMessage) {
  struct Case {
    const char* setting;
    const char* value;
    const char* bad;  // the item named: for origins, the first bad one
    const char* problem = nullptr;  // for origins: what is wrong with it
  };
  const Case cases[] = {
      {"allowedOrigins",
       "https://pos.example.com, https://pos.example.com/till",
       "https://pos.example.com/till",
       "a path, query or fragment follows the host"},
      {"AllowedOrigins", "https://*.example.com", "https://*.example.com",
       "wildcards are not allowed; list each origin"},
      {"allowedOrigins", "null", "null",
       "\"null\" is what sandboxed frames and pages from local files send, "
       "whatever site made them"},
      {"AllowedOrigins", "pos.example.com", "pos.example.com",
       "no scheme; write http:// or https:// before the host"},
      {"serverAddress", "localhost", "localhost"},
      {"ServerAddress", "127.0.0.256", "127.0.0.256"},
      {"serverAddress", "", ""},
      {"serverAddress", "127.1", "127.1"},
      {"serverAddress", "127.0.0.01", "127.0.0.01"},
      {"serverAddress", " 127.0.0.1", " 127.0.0.1"},
      {"ServerAddress", "::1", "::1"},
      {"ServerAddress", "1.2.3.4.", "1.2.3.4."},
  };
  for (const Case& row : cases) {
    expectSettingFails(
        row.setting, row.value,
        "Could not convert \"" + std::string(row.bad) + "\" of " + row.setting +
            (row.problem != nullptr
                 ? " to a web origin<@>: " + std::string(row.problem) +
                       ". An origin is scheme://host or scheme://host:port, "
                       "such as https://pos.example.com"
                 : " to an IPv4 address<@>: write four numbers from 0 to 255 "
                   "separated by dots, such as 127.0.0.1"));
  }
}

// The defaults as docs/configuration.md gives them, for a file that sets
// none of these settings.
TEST(ConfigLoaderTest, ListenerSettingsStartAtTheirDocumentedDefaults) {
  const config::ListenerSettings settings = config::defaultListenerSettings();
  EXPECT_EQ(settings.serverPort, 0);
  EXPECT_FALSE(settings.tls.certificateFile);
  EXPECT_FALSE(settings.tls.keyFile);
  EXPECT_FALSE(settings.access.allowedOrigins);
  EXPECT_EQ(settings.access.serverAddress, "");
  EXPECT_EQ(settings.limits.requestTimeout, 10000);
  EXPECT_EQ(settings.limits.handshakeTimeout, 10000);
  EXPECT_EQ(settings.limits.maxConnections, 1024);
  EXPECT_EQ(settings.limits.maxConnectionsPerAddress, 256);
  EXPECT_EQ(settings.logs.fileSize, 10485760);
  EXPECT_EQ(settings.logs.fileCount, 5);
  EXPECT_TRUE(settings.logs.receipts);
  EXPECT_EQ(settings.keys.retentionSeconds, 86400);
  EXPECT_EQ(settings.keys.maxKeys, 100000);
  EXPECT_EQ(settings.stopGracePeriod, 30000);
}

TEST(ConfigLoaderTest, ClientLimitsTakeEffectInAppSettings) {
  RunDir run;
  writeConfig(run.dir, run.fill(appSettings(R"(
      <add key="serverPort" value="{port}"/>
      <add key="workingDir" value="{dir}/a"/>
      <add key="requestTimeout" value="500"/>
      <add key="handshakeTimeout" value="500"/>
      <add key="maxConnections" value="2"/>
      <add key="maxConnectionsPerAddress" value="1"/>)")));
  auto service = startService(run.dir);
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);
  int port = listeningPort(*service);
  Connection held(port);
  ASSERT_TRUE(service->waitFor(Stream::kErr, " accepts socket "));
  Connection second(port);
  EXPECT_TRUE(second.closedByPeer()) << "over the cap of one per address";
  EXPECT_TRUE(held.closedByPeer()) << "silent past its request time";
}

TEST(ConfigLoaderTest, BadClientLimitsEndWithTheirMessage) {
  struct Case {
    const char* setting;
    const char* value;
    const char* range;
    bool number;  // false: no number at all
  };
  const Case cases[] = {
      {"requestTimeout", "0", "1 to 600000", true},
      {"RequestTimeout", "600001", "1 to 600000", true},
      {"HandshakeTimeout", "-10000", "1 to 600000", true},
      {"maxConnections", "0", "1 to 1000000", true},
      {"MaxConnectionsPerAddress", "1000001", "1 to 1000000", true},
      {"handshakeTimeout", "ten", "1 to 600000", false},
  };
  for (const Case& row : cases) {
    std::string value = row.value;
    expectSettingFails(
        row.setting, row.value,
        row.number ? "Could not convert \"" + value + "\" of " + row.setting +
                         " to a number from " + row.range + "<@>"
                   : "Could not convert \"" + value +
                         "\" to target type<@>\n"
                         "The setting " +
                         row.setting + " takes a whole number from " +
                         row.range + "\n");
  }
}

TEST(ConfigLoaderTest, NegativeStopGracePeriodEndsWithItsMessage) {
  for (const char* setting : {"stopGracePeriod", "StopGracePeriod"}) {
    SCOPED_TRACE(setting);
    RunDir run;
    writeConfig(run.dir, run.fill(accessSetting(setting, "-1")));
    auto service = startService(run.dir);
    EXPECT_EQ(service->waitExit(), 1);
    std::string err = service->output(Stream::kErr);
    EXPECT_TRUE(matchesWithTags(
        err, "Could not convert \"-1\" of " + std::string(setting) +
                 " to a number from 0 to 2147483647<@>"))
        << err;
  }
}

TEST(ConfigLoaderTest, AccessSettingWithoutValueEndsWithItsMessage) {
  RunDir run;
  writeConfig(run.dir, varnolt(R"(<ServerPort value="1"/><AllowedOrigins/>
                                  <Vesk1Configs/>)"));
  auto service = startService(run.dir);
  EXPECT_EQ(service->waitExit(), 1);
  std::string err = service->output(Stream::kErr);
  EXPECT_TRUE(matchesWithTags(err, "Attribute 'value' does not exist<@>"))
      << err;
}

}  // namespace
}  // namespace testing_support
