// Readers and writer of the declaration's own xsd__string and xsd__int types
// (varnolt.h), which the generated binding calls for the print operation's
// parameters. They hand the work to the engine's own serializers and change
// only what the service's contract needs:
//   - a parameter is recognised by its local name, whatever prefix or
//     namespace the client gave it;
//   - a printer number with empty or nil content fails as a data type
//     mismatch, like any other content that is not an integer;
//   - a text parameter is read into narrow text by our own reader
//     (request_text.h), which carries every character;
//   - the result is written as a start tag and an end tag even when empty,
//     its line feeds go out escaped, as carriage returns already do, and its
//     bytes 0x80 to 0x9F as the Windows-1252 characters that receipts are
//     written in (narrow_text.h).
#include <string>

#include "soap/narrow_text.h"
#include "soap/request_text.h"
#include "soapH.h"

namespace {

// The engine matches a tag pattern of the form ":name" by its local part
// alone. The readers below pass a null tag on unchanged: it already matches
// any element (the engine reads independent elements so).
std::string anyNamespace(const char* tag) { return std::string(":") + tag; }

// Writes `text` as element content with the engine's escapes and character
// mapping, except for what the engine would get wrong: every line feed goes
// out as a character reference, and every byte that stands for a character
// beyond U+00FF as that character's UTF-8 bytes.
int putEscapedText(soap* engine, const char* text) {
  std::string run;
  for (; *text != '\0'; ++text) {
    char32_t c = soapbinding::wideCharacter(static_cast<unsigned char>(*text));
    if (*text != '\n' && c <= 0xFF) {
      run += *text;
      continue;
    }
    std::string raw = *text == '\n' ? "&#xA;" : soapbinding::utf8Bytes(c);
    if (soap_string_out(engine, run.c_str(), 0) ||
        soap_send_raw(engine, raw.data(), raw.size())) {
      return engine->error;
    }
    run.clear();
  }
  return soap_string_out(engine, run.c_str(), 0);
}

}  // namespace

void soap_default_xsd__string(soap* engine, char** value) {
  soap_default_string(engine, value);
}

void soap_serialize_xsd__string(soap* engine, char* const* value) {
  soap_serialize_string(engine, value);
}

int soap_out_xsd__string(soap* engine, const char* tag, int id,
                         char* const* value, const char* type) {
  id = soap_element_id(engine, tag, id, *value, nullptr, 0, type,
                       SOAP_TYPE_xsd__string, nullptr);
  if (id < 0) return engine->error;
  if (soap_element_begin_out(engine, tag, id, type) ||
      putEscapedText(engine, *value) || soap_element_end_out(engine, tag)) {
    return engine->error;
  }
  return SOAP_OK;
}

char** soap_in_xsd__string(soap* engine, const char* tag, char** value,
                           const char* /*type*/) {
  if (tag == nullptr) return soapbinding::readRequestText(engine, tag, value);
  return soapbinding::readRequestText(engine, anyNamespace(tag).c_str(), value);
}

void soap_default_xsd__int(soap* engine, int* value) {
  soap_default_int(engine, value);
}

int soap_out_xsd__int(soap* engine, const char* tag, int id, const int* value,
                      const char* type) {
  return soap_out_int(engine, tag, id, value, type);
}

int* soap_in_xsd__int(soap* engine, const char* tag, int* value,
                      const char* type) {
  int* read = tag == nullptr
                  ? soap_in_int(engine, tag, value, type)
                  : soap_in_int(engine, anyNamespace(tag).c_str(), value, type);
  if (read == nullptr && engine->error == SOAP_EMPTY) {
    engine->error = SOAP_TYPE;
  }
  return read;
}
