#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "soapH.h"

namespace {

// What the service's writer of the "result" element puts out for `text`,
// written through an engine context of its own into memory. The element is
// put inside another one, which takes the XML declaration and the namespace
// declarations that the engine writes with the first element.
std::string writtenResult(const std::string& text) {
  soap* engine = soap_new();
  std::ostringstream out;
  engine->os = &out;
  char* value = const_cast<char*>(text.c_str());
  soap_begin_send(engine);
  soap_element_begin_out(engine, "reply", 0, nullptr);
  soap_out_xsd__string(engine, "result", -1, &value, "");
  soap_element_end_out(engine, "reply");
  soap_end_send(engine);
  soap_destroy(engine);
  soap_end(engine);
  soap_free(engine);
  std::string written = out.str();
  size_t start = written.find("<result");
  size_t end = written.rfind("</reply>");
  if (start == std::string::npos || end == std::string::npos) return written;
  return written.substr(start, end - start);
}

TEST(ResultWriterTest, WritesTheTextMapping) {
  const struct {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      {"empty", "", "<result></result>"},
      {"plain", "OK", "<result>OK</result>"},
      {"byte above 0x7F", "\xE8", "<result>\xC3\xA8</result>"},
      {"byte 0xFF", "\xFF", "<result>\xC3\xBF</result>"},
      {"Windows-1252's row 0x80 to 0x9F", "5\x80 \x97\x9F",
       "<result>5\xE2\x82\xAC \xE2\x80\x94\xC5\xB8</result>"},
      {"the row's unassigned bytes", "\x81\x8D\x8F\x90\x9D",
       "<result>&#x81;&#x8D;&#x8F;&#x90;&#x9D;</result>"},
      {"the row beside markup and a line feed", "<\x80\n\x99&",
       "<result>&lt;\xE2\x82\xAC&#xA;\xE2\x84\xA2&amp;</result>"},
      {"CR LF", "a\r\nb", "<result>a&#xD;&#xA;b</result>"},
      {"LF alone and at the ends", "\nx\n\n",
       "<result>&#xA;x&#xA;&#xA;</result>"},
      {"markup", "<a&b>\"'", "<result>&lt;a&amp;b&gt;\"'</result>"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(writtenResult(row.text), row.written) << row.name;
  }
}

}  // namespace
