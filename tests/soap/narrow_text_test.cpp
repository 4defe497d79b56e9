#include "soap/narrow_text.h"

#include <gtest/gtest.h>

#include <string>

namespace soapbinding {
namespace {

TEST(NarrowTextTest, CharactersBecomeOneByteEach) {
  const struct {
    char32_t c;
    char byte;
  } cases[] = {
      {U'A', 'A'},      {0x01, '\x01'},   {0x7F, '\x7F'},   {0x80, '\x80'},
      {0x9F, '\x9F'},   {0xE8, '\xE8'},   {0xFF, '\xFF'},   {0x20AC, '\x80'},
      {0x201A, '\x82'}, {0x0192, '\x83'}, {0x2026, '\x85'}, {0x0160, '\x8A'},
      {0x0152, '\x8C'}, {0x017D, '\x8E'}, {0x2018, '\x91'}, {0x201D, '\x94'},
      {0x2014, '\x97'}, {0x2122, '\x99'}, {0x0153, '\x9C'}, {0x017E, '\x9E'},
      {0x0178, '\x9F'}, {0x0100, '?'},    {0x010A, '?'},    {0x0400, '?'},
      {0xFFFD, '?'},    {0x1F600, '?'},   {0x10FFFF, '?'},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(narrowByte(row.c), row.byte) << std::hex << "U+" << row.c;
  }
}

// A reply's bytes read back as the characters that narrowByte made them
// from: the Windows-1252 row, and the code point for every other byte.
TEST(NarrowTextTest, BytesStandForTheCharactersTheyWereMadeFrom) {
  const struct {
    unsigned char byte;
    char32_t c;
  } cases[] = {
      {'A', U'A'},  {0x7F, 0x7F}, {0x80, 0x20AC}, {0x81, 0x81}, {0x8D, 0x8D},
      {0x8F, 0x8F}, {0x90, 0x90}, {0x97, 0x2014}, {0x9D, 0x9D}, {0x9F, 0x0178},
      {0xA0, 0xA0}, {0xE8, 0xE8}, {0xFF, 0xFF},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(wideCharacter(row.byte), row.c) << std::hex << int{row.byte};
  }
  for (int byte = 1; byte <= 0xFF; ++byte) {
    EXPECT_EQ(narrowByte(wideCharacter(static_cast<unsigned char>(byte))),
              static_cast<char>(byte))
        << std::hex << byte;
  }
}

TEST(NarrowTextTest, CharactersBecomeTheirUtf8Bytes) {
  const struct {
    char32_t c;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(utf8Bytes(row.c), row.bytes) << std::hex << "U+" << row.c;
  }
}

TEST(NarrowTextTest, ReferencesNameTheirCharacters) {
  const struct {
    const char* name;
    char32_t c;
  } cases[] = {
      {"#65", U'A'},          {"#x41", U'A'},         {"#X41", U'A'},
      {"#x0000000041", U'A'}, {"#233", 0xE9},         {"#x20AC", 0x20AC},
      {"#128512", 0x1F600},   {"#x10FFFF", 0x10FFFF}, {"#1", 0x01},
      {"lt", U'<'},           {"gt", U'>'},           {"amp", U'&'},
      {"quot", U'"'},         {"apos", U'\''},        {"nbsp", 0xA0},
      {"eacute", 0xE9},       {"yuml", 0xFF},         {"THORN", 0xDE},
  };
  for (const auto& row : cases) {
    char32_t c = 0;
    EXPECT_TRUE(decodeReference(row.name, &c)) << row.name;
    EXPECT_EQ(c, row.c) << row.name;
  }
}

TEST(NarrowTextTest, ReferencesThatNameNoCharacterAreRefused) {
  const char* const errors[] = {
      "#0",   "#x0",      "#-1",      "#x-1",        "#",      "#x",     "#12a",
      "#xG1", "#x110000", "#1114112", "#4294967297", "#xD800", "#xDFFF", "eur",
      "Lt",   "",         "euro",     "# 65",        "#x41 ",
  };
  for (const char* name : errors) {
    char32_t c = U'x';
    EXPECT_FALSE(decodeReference(name, &c)) << name;
    EXPECT_EQ(c, U'x') << name;
  }
}

TEST(NarrowTextTest, Utf8BytesBecomeNarrowText) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ASCII", "plain text\r\n", "plain text\r\n"},
      {"two-byte sequences up to U+00FF", "\xC3\xA8\xC2\x80\xC3\xBF",
       "\xE8\x80\xFF"},
      {"Windows-1252 characters", "\xE2\x82\xAC\xE2\x80\x94\xC5\x93",
       "\x80\x97\x9C"},
      {"characters with no byte",
       "a\xC4\x80"
       "b\xC4\x8A"
       "c\xF0\x9F\x98\x80",
       "a?b?c?"},
      {"a lone byte of ISO-8859-1", "caf\xE9!", "caf\xE9!"},
      {"a sequence broken off",
       "\xE2\x82"
       "A",
       "\xE2\x82"
       "A"},
      {"a sequence cut at the end", "x\xE2\x82", "x\xE2\x82"},
      {"overlong forms", "\xC0\x80\xE0\x80\x80", "\xC0\x80\xE0\x80\x80"},
      {"surrogates", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"continuation without lead", "\x80\xBF", "\x80\xBF"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(narrowText(row.bytes, false), row.text) << row.name;
  }
}

TEST(NarrowTextTest, Latin1BytesAreTheirCharacters) {
  EXPECT_EQ(narrowText("\xC3\xA8\xE9\x80", true), "\xC3\xA8\xE9\x80");
}

TEST(NarrowTextTest, ReferencedCharacterEndsAnOpenSequence) {
  NarrowTextWriter writer(false);
  writer.putByte(0xE2);
  writer.putCharacter(0x20AC);
  writer.putByte('x');
  EXPECT_EQ(writer.finish(), "\xE2\x80x");
}

TEST(NarrowTextTest, CharactersXmlCannotCarryBecomeQuestionMarks) {
  std::string every;
  for (int c = 1; c < 0x100; ++c) every += static_cast<char>(c);
  std::string carriable = every;
  for (int c = 1; c < 0x20; ++c) {
    if (c != '\t' && c != '\n' && c != '\r') carriable[c - 1] = '?';
  }
  EXPECT_EQ(xmlCarriableText(every), carriable);
  EXPECT_EQ(xmlCarriableText(std::string("a\0b", 3)), "a?b");
}

}  // namespace
}  // namespace soapbinding
