#include "soap/request_text.h"

#include <string>

#include "soap/narrow_text.h"
#include "soapH.h"

namespace soapbinding {
namespace {

// The longest reference body read: names and numbers with a few leading
// zeros are far shorter, and anything longer is no reference.
constexpr size_t kMaxReferenceLength = 32;

// One element's content from the engine's input, byte by byte. The engine's
// tokenizer would decode references on its own, badly, so the markup that
// may appear in content is recognised here.
class ContentReader final {
 public:
  // The element's start tag has just been read: its name, as received, is
  // the engine's current tag.
  explicit ContentReader(soap* engine)
      : engine_(engine),
        tag_(engine->tag),
        text_((engine->mode & SOAP_ENC_LATIN) != 0) {}

  // Reads up to the element's end tag, leaving it for the engine to read.
  // Returns SOAP_OK or the engine's error.
  int read();
  std::string& text() { return text_.finish(); }

 private:
  int next();
  int peek() { return soap_get0(engine_); }
  int readReference();
  int readMarkup();
  int readCdata();
  int skipComment();
  int skipPast(const char* end);
  int skipDeclaration();
  int refuse(const std::string& what);

  soap* engine_;
  std::string tag_;
  NarrowTextWriter text_;
  int depth_ = 0;  // elements nested in the content, still open
};

// A byte the engine has put back comes first. The engine leaves none after
// a start tag, and markup it read ahead is never a byte of content.
int ContentReader::next() {
  soap_wchar ahead = engine_->ahead;
  if (ahead != 0) {
    engine_->ahead = 0;
    return ahead > 0 && ahead <= 0xFF ? static_cast<int>(ahead) : EOF;
  }
  return soap_get1(engine_);
}

int ContentReader::read() {
  for (;;) {
    int c = next();
    switch (c) {
      case EOF:
        return engine_->error = SOAP_EOF;
      case 0:
        return refuse("NUL character");
      case '&':
        if (int error = readReference()) return error;
        break;
      case '<':
        if (peek() == '/' && depth_ == 0) {
          // The engine reads the end tag from here: "<" put back, "/" still
          // in its buffer.
          engine_->ahead = '<';
          return SOAP_OK;
        }
        if (int error = readMarkup()) return error;
        break;
      case '/':
        // "/>" closes an element nested in the content.
        if (depth_ > 0 && peek() == '>') --depth_;
        text_.putByte('/');
        break;
      default:
        text_.putByte(static_cast<unsigned char>(c));
    }
  }
}

int ContentReader::readReference() {
  std::string name;
  for (;;) {
    int c = next();
    if (c == ';') break;
    if (c == EOF) return engine_->error = SOAP_EOF;
    bool nameCharacter = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                         (c >= 'A' && c <= 'Z') || c == '#';
    if (!nameCharacter || name.size() == kMaxReferenceLength) {
      return refuse("character reference '&" + name + "' without its end");
    }
    name += static_cast<char>(c);
  }
  char32_t c = 0;
  if (!decodeReference(name, &c)) {
    return refuse("character reference '&" + name +
                  ";' that names no character");
  }
  text_.putCharacter(c);
  return SOAP_OK;
}

// After a "<" that is no end tag of the element itself.
int ContentReader::readMarkup() {
  int c = peek();
  if (c == '?') return skipPast("?>");
  if (c == '!') {
    next();
    if (peek() == '-') return skipComment();
    if (peek() == '[') return readCdata();
    return skipDeclaration();
  }
  if (c == '/') {
    --depth_;
  } else {
    ++depth_;
  }
  text_.putByte('<');
  return SOAP_OK;
}

// After "<!": "[CDATA[", then character data taken as it stands up to "]]>".
int ContentReader::readCdata() {
  if (int error = skipPast("[")) return error;
  if (int error = skipPast("[")) return error;
  int brackets = 0;
  for (;;) {
    int c = next();
    if (c == EOF) return engine_->error = SOAP_EOF;
    if (c == 0) return refuse("NUL character");
    if (c == '>' && brackets >= 2) {
      // The last two brackets closed the section; any before them are text.
      for (; brackets > 2; --brackets) text_.putByte(']');
      return SOAP_OK;
    }
    if (c == ']') {
      ++brackets;
      continue;
    }
    for (; brackets > 0; --brackets) text_.putByte(']');
    text_.putByte(static_cast<unsigned char>(c));
  }
}

// After "<!": "--", the comment, "--" and the ">" after it.
int ContentReader::skipComment() {
  next();
  if (next() != '-') return skipDeclaration();
  if (int error = skipPast("--")) return error;
  return skipPast(">");
}

// Reads past the next occurrence of `end`. The text is one that repeats no
// prefix of itself inside it ("?>", "--", ">", "["), so a simple match
// suffices.
int ContentReader::skipPast(const char* end) {
  const char* matched = end;
  while (*matched != '\0') {
    int c = next();
    if (c == EOF) return engine_->error = SOAP_EOF;
    if (c == *matched) {
      ++matched;
    } else {
      matched = c == *end ? end + 1 : end;
    }
  }
  return SOAP_OK;
}

// A declaration such as "<!DOCTYPE ...>" ends at the ">" that matches its
// "<", past any declarations nested in it.
int ContentReader::skipDeclaration() {
  for (int open = 1; open > 0;) {
    int c = next();
    if (c == EOF) return engine_->error = SOAP_EOF;
    if (c == '<') ++open;
    if (c == '>') --open;
  }
  return SOAP_OK;
}

int ContentReader::refuse(const std::string& what) {
  std::string message =
      "Validation constraint violation: " + what + " in element '" + tag_ + "'";
  // The engine keeps the fault text's pointer, so it lives in the context.
  return soap_set_sender_error(engine_, soap_strdup(engine_, message.c_str()),
                               nullptr, SOAP_SYNTAX_ERROR);
}

}  // namespace

char** readRequestText(soap* engine, const char* tag, char** value) {
  if (soap_element_begin_in(engine, tag, 1, nullptr)) return nullptr;
  if (value == nullptr) {
    value = static_cast<char**>(soap_malloc(engine, sizeof(char*)));
    if (value == nullptr) return nullptr;
  }
  if (engine->null) {
    *value = nullptr;
  } else if (engine->body) {
    ContentReader reader(engine);
    if (reader.read() != SOAP_OK) return nullptr;
    *value = soap_strdup(engine, reader.text().c_str());
    if (*value == nullptr ||
        soap_id_enter(engine, engine->id, *value, SOAP_TYPE_xsd__string,
                      sizeof(char*), nullptr, nullptr, nullptr,
                      nullptr) == nullptr) {
      return nullptr;
    }
  } else if (*engine->href != '#') {
    *value = soap_strdup(engine, "");
    if (*value == nullptr) return nullptr;
  }
  if (*engine->href == '#') {
    value = static_cast<char**>(
        soap_id_lookup(engine, engine->href, reinterpret_cast<void**>(value),
                       SOAP_TYPE_xsd__string, sizeof(char**), 0, nullptr));
  }
  if (engine->body && soap_element_end_in(engine, tag)) return nullptr;
  return value;
}

}  // namespace soapbinding
