#include "host/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// The program run with `arguments` in an empty directory, so that one that
// tried to serve would end at once for want of a configuration.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

ProgramRun runWith(const std::vector<std::string>& arguments) {
  TempDir dir;
  auto program = startCommand(serviceCommand(), arguments, dir.path());
  int status = program->waitExit(std::chrono::seconds(30));
  return {status, program->output(Stream::kOut), program->output(Stream::kErr)};
}

TEST(CommandLineTest, VersionIsTheProjectVersion) {
  ProgramRun run = runWith({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, serviceText("Varnolt " VARNOLT_VERSION "\n"));
  EXPECT_EQ(run.err, "");
}

TEST(CommandLineTest, HelpSaysWhatIsReadAndWritten) {
  for (const char* word : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(word);
    ProgramRun run = runWith({"--unknown", word, "--version"});
    EXPECT_EQ(run.status, 0);
    for (const char* named :
         {"Usage: Varnolt", "Varnolt.exe.config", "SR_DATI.NNN", "SR_START.NNN",
          "SR_OUT.NNN", "RECV.log", "--config", "--data-folder", "--version",
          "stop"}) {
      EXPECT_NE(run.out.find(named), std::string::npos) << named;
    }
    EXPECT_EQ(run.err, "");
  }
}

// The data folder holds the configuration and the logs, wherever the
// program is started.
TEST(CommandLineTest, DataFolderHoldsTheConfigurationAndTheLogs) {
  TempDir dataFolder;
  TempDir startedIn;
  int port = freePort();
  writeConfig(dataFolder, multiInstanceConfig(port, {}));
  auto service = startCommand(serviceCommand(),
                              {"--data-folder", servicePath(dataFolder.path())},
                              startedIn.path());
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);

  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("x", 3)))),
            "Bad Com: 003");
  EXPECT_TRUE(std::filesystem::exists(dataFolder.file("RECV.log")));
  EXPECT_FALSE(std::filesystem::exists(startedIn.file("RECV.log")));
}

// A folder named in letters outside the ANSI code page, as a till's folder
// may be: on Windows the command line's UTF-16 arrives whole.
TEST(CommandLineTest, DataFolderOfAnyNameHoldsTheConfigurationAndTheLogs) {
  TempDir parent;
  std::string folder = parent.file("Печать Café ΣΩ");
  std::filesystem::create_directory(folder);
  TempDir startedIn;
  int port = freePort();
  std::string config = multiInstanceConfig(port, {});
  writeFile(folder + "/Varnolt.exe.config", config);
  auto service =
      startCommand(serviceCommand(), {"--data-folder=" + servicePath(folder)},
                   startedIn.path());
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);

  EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("x", 3)))),
            "Bad Com: 003");
  EXPECT_TRUE(std::filesystem::exists(folder + "/RECV.log"));
}

TEST(CommandLineTest, DataFolderThatCannotBeEnteredEndsWithFailure) {
  TempDir startedIn;
  auto service =
      startCommand(serviceCommand(),
                   {"--data-folder", servicePath(startedIn.file("missing"))},
                   startedIn.path());
  EXPECT_EQ(service->waitExit(std::chrono::seconds(30)), 1);
  EXPECT_NE(service->output(Stream::kErr)
                .find("Unable to enter the data folder " +
                      servicePath(startedIn.file("missing"))),
            std::string::npos)
      << service->output(Stream::kErr);
}

// Words the program does not know change nothing: it serves, and here ends
// for want of its configuration as it would without them.
TEST(CommandLineTest, UnknownWordsAreIgnored) {
  ProgramRun run = runWith({"--verbose", "extra"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Couldn't load Varnolt.exe.config"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace testing_support

namespace host {
namespace {

std::optional<CommandLine> parse(std::vector<const char*> words,
                                 std::string* error) {
  words.insert(words.begin(), "Varnolt");
  return parseCommandLine(static_cast<int>(words.size()), words.data(), error);
}

TEST(CommandLineParseTest, ConfigFileComesFromTheOptionOrIsTheDefault) {
  static const struct {
    std::vector<const char*> words;
    const char* configFile;
  } cases[] = {
      {{}, "Varnolt.exe.config"},
      {{"--config", "/etc/varnolt/Varnolt.exe.config"},
       "/etc/varnolt/Varnolt.exe.config"},
      {{"--config=till.config"}, "till.config"},
      {{"--config", "a", "--config", "b"}, "b"},
      {{"ignored", "--config", "a b"}, "a b"},
      {{"--configure", "x"}, "Varnolt.exe.config"},
      {{"--config", "--other"}, "--other"},
  };
  for (const auto& row : cases) {
    std::string joined;
    for (const char* word : row.words) joined += std::string(word) + " ";
    std::string error;
    std::optional<CommandLine> line = parse(row.words, &error);
    ASSERT_TRUE(line) << joined << error;
    EXPECT_EQ(line->configFile, row.configFile) << joined;
  }
}

TEST(CommandLineParseTest, DataFolderComesFromTheOptionOrIsNone) {
  static const struct {
    std::vector<const char*> words;
    const char* dataFolder;
  } cases[] = {
      {{}, ""},
      {{"--data-folder", "D:\\Varnolt data"}, "D:\\Varnolt data"},
      {{"--data-folder=/srv/till"}, "/srv/till"},
      {{"--data-folder", "a", "--config", "b", "--data-folder", "c"}, "c"},
      {{"--data-folders", "x"}, ""},
  };
  for (const auto& row : cases) {
    std::string error;
    std::optional<CommandLine> line = parse(row.words, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->dataFolder, row.dataFolder) << row.words.size();
  }
}

TEST(CommandLineParseTest, ServiceAccountComesFromTheOptionOrIsNone) {
  static const struct {
    std::vector<const char*> words;
    const char* account;
  } cases[] = {
      {{"--set-up-service"}, ""},
      {{"--set-up-service", "--service-account", "LocalSystem"}, "LocalSystem"},
      {{"--service-account=virtual", "--set-up-service"}, "virtual"},
  };
  for (const auto& row : cases) {
    std::string error;
    std::optional<CommandLine> line = parse(row.words, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->action, ProgramAction::kSetUpService);
    EXPECT_EQ(line->serviceAccount, row.account) << row.words.size();
  }
}

// The service is installed with --service; nothing else tells the program
// that the service manager started it.
TEST(CommandLineParseTest, ServiceModeComesFromItsArgumentOnly) {
  static const struct {
    std::vector<const char*> words;
    bool asService;
  } cases[] = {
      {{}, false},
      {{"--service"}, true},
      {{"--data-folder", "D:\\Till", "--service"}, true},
      {{"--services"}, false},
      {{"--data-folder", "--service"}, false},
  };
  for (const auto& row : cases) {
    std::string error;
    std::optional<CommandLine> line = parse(row.words, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->asService, row.asService) << row.words.size();
  }
}

// The till's names are the words that are neither an option nor its
// value, wherever they stand.
TEST(CommandLineParseTest, MakeCertificateTakesTheWordsThatAreNoOption) {
  std::string error;
  std::optional<CommandLine> line =
      parse({"till1", "--make-certificate", "--ca-folder", "E:\\shop-ca",
             "--unknown", "192.168.1.20", "--data-folder=D", "till1.shop.lan"},
            &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->action, ProgramAction::kMakeCertificate);
  EXPECT_EQ(line->caFolder, "E:\\shop-ca");
  EXPECT_EQ(line->dataFolder, "D");
  EXPECT_EQ(line->names, (std::vector<std::string>{"till1", "192.168.1.20",
                                                   "till1.shop.lan"}));
}

TEST(CommandLineParseTest, OptionWithoutItsValueIsAnError) {
  static const struct {
    std::vector<const char*> words;
    const char* error;
  } cases[] = {
      {{"--config"},
       "Option --config needs the path of the configuration file"},
      {{"--config="},
       "Option --config needs the path of the configuration file"},
      {{"--config", ""},
       "Option --config needs the path of the configuration file"},
      {{"--data-folder"}, "Option --data-folder needs the path of a folder"},
      {{"--data-folder="}, "Option --data-folder needs the path of a folder"},
      {{"--service-account"}, "Option --service-account needs an account"},
      {{"--ca-folder"}, "Option --ca-folder needs the path of a folder"},
      {{"--trust-ca="}, "Option --trust-ca needs the path of a certificate"},
  };
  for (const auto& row : cases) {
    std::string error;
    EXPECT_FALSE(parse(row.words, &error)) << row.error;
    EXPECT_EQ(error, row.error);
  }
}

}  // namespace
}  // namespace host
