#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

std::optional<CommandLine> parse(std::vector<const char*> words,
                                 std::string* error) {
  words.insert(words.begin(), "Varnolt");
  return parseCommandLine(static_cast<int>(words.size()), words.data(), error);
}

TEST(CommandLineTest, ConfigFileComesFromTheOptionOrIsTheDefault) {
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

TEST(CommandLineTest, ConfigOptionWithoutAPathIsAnError) {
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
