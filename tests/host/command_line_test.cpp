#include "host/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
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
          "SR_OUT.NNN", "RECV.log", "--config", "--version"}) {
      EXPECT_NE(run.out.find(named), std::string::npos) << named;
    }
    EXPECT_EQ(run.err, "");
  }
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

TEST(CommandLineParseTest, ConfigOptionWithoutAPathIsAnError) {
  for (std::vector<const char*> words : {std::vector<const char*>{"--config"},
                                         {"--config="},
                                         {"--config", ""}}) {
    std::string error;
    EXPECT_FALSE(parse(words, &error)) << words.size();
    EXPECT_EQ(error,
              "Option --config needs the path of the configuration file");
  }
}

}  // namespace
}  // namespace host
