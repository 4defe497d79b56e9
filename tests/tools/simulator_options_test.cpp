#include "tools/driver_simulator/simulator_options.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/driver_simulator/escapes.h"
#include "tools/driver_simulator/reply_plan.h"

namespace simulator {
namespace {

using namespace std::string_literals;

TEST(EscapesTest, DecodesDriverLineEndsAndBytes) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"plain", "plain"},
      {"OK\\n12", "OK\r\n12"},
      {"A\\rB", "A\rB"},
      {"\\\\n", "\\n"},
      {"AB\\x1aCD",
       "AB\x1A"
       "CD"},
      {"\\xE8\\x00", "\xE8\0"s},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(decodeEscapes(row.text), row.bytes) << row.text;
    EXPECT_EQ(decodeEscapes(encodeEscapes(row.bytes)), row.bytes) << row.text;
  }
  EXPECT_EQ(encodeEscapes("A\r\nB\r\\\xE8"), "A\\nB\\r\\\\\\xe8");
}

TEST(EscapesTest, RefusesUnknownOrCutEscapes) {
  for (const char* text : {"\\t", "end\\", "\\x", "\\x4", "\\xg0"}) {
    EXPECT_THROW(decodeEscapes(text), std::invalid_argument) << text;
  }
}

TEST(SimulatorOptionsTest, ReadsLinksAndReplies) {
  SimulatorOptions options =
      parseOptions({"--link", "/srv/a:b:1", "--link", "/srv/c:-5", "--error",
                    "E1\\n", "--output", "x", "--not-ready-for", "250",
                    "--delay", "0", "--first-delay", "900", "--write-slowly",
                    "1500", "--silent", "--journal", "/tmp/j"});

  ASSERT_EQ(options.links.size(), 2u);
  EXPECT_EQ(options.links[0].workingDir, "/srv/a:b");
  EXPECT_EQ(options.links[0].comPort, 1);
  EXPECT_EQ(options.links[1].comPort, -5);
  EXPECT_EQ(options.errorText, "E1\r\n");
  EXPECT_EQ(options.outputText, "x");
  EXPECT_EQ(options.notReadyMs, 250);
  EXPECT_EQ(options.delayMs, 0);
  EXPECT_EQ(options.firstDelayMs, 900);
  EXPECT_EQ(options.writeSlowlyMs, 1500);
  EXPECT_TRUE(options.silent);
  EXPECT_EQ(options.journalPath, "/tmp/j");
}

TEST(SimulatorOptionsTest, RefusesMistakes) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--output", "x"},
      {"--link"},
      {"--link", "/srv/a"},
      {"--link", ":1"},
      {"--link", "/srv/a:one"},
      {"--link", "/srv/a:99999999999"},
      {"--link", "/srv/a:1", "--delay", "-1"},
      {"--link", "/srv/a:1", "--delay", "5ms"},
      {"--link", "/srv/a:1", "--first-delay", "-5"},
      {"--link", "/srv/a:1", "--bogus"},
      {"--link", "/srv/a:1", "--output", "\\q"},
  };
  for (const auto& arguments : cases) {
    EXPECT_THROW(parseOptions(arguments), std::invalid_argument)
        << ::testing::PrintToString(arguments);
  }
}

TEST(ReplyPlanTest, EchoesUnlessTextsAreGiven) {
  SimulatorOptions options;
  ReplyPlan echo = planReply(options, "A\r\nB", 7);
  EXPECT_EQ(echo.output, "OK 7\r\nA\r\nB");
  EXPECT_FALSE(echo.error);

  options.errorText = "paper out";
  ReplyPlan error = planReply(options, "A", 1);
  EXPECT_FALSE(error.output);
  EXPECT_EQ(error.error, "paper out");

  options.outputText = "half";
  ReplyPlan both = planReply(options, "A", 1);
  EXPECT_EQ(both.output, "half");
  EXPECT_EQ(both.error, "paper out");
}

}  // namespace
}  // namespace simulator
