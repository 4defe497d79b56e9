#include "config/xml_reader.h"

#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "platform/file_stream.h"

namespace config {
namespace {

// The most bytes the parser steps over past the end of a text: the rest of
// a four-byte character begun by its last byte.
constexpr std::size_t kSpareTerminators = 4;

[[noreturn]] void fail(const std::string& message, int line,
                       const std::string& details = "") {
  failReading(message, __FILE__, line, details);
}

// TinyXML takes the length of a UTF-8 character from its first byte and
// steps over that many bytes even where the text ends sooner, so a file that
// ends inside a character makes it read past the end of the buffer that
// LoadFile() gives it. The file is read here instead and parsed from a copy
// with terminators to spare after the text. The parser gets what LoadFile()
// would give it: the bytes up to the first NUL, with every CR LF and every
// lone CR made a LF. A file that cannot be opened is left to LoadFile(),
// which reports it in its own words without parsing anything.
bool loadWithSpareEnd(TiXmlDocument& document, const char* fileName) {
  std::FILE* file = platform::openFileStream(fileName, "rb");
  if (file == nullptr) {
    return document.LoadFile(fileName, TIXML_DEFAULT_ENCODING);
  }
  std::string bytes;
  char chunk[4096];
  for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, file));) {
    bytes.append(chunk, count);
  }
  bool unreadable = std::ferror(file) != 0;
  std::fclose(file);
  if (unreadable) {
    // Such as a directory, which opens but does not read; the parser's own
    // LoadFile() would take its size for a length and fail to allocate it.
    document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                      TIXML_ENCODING_UNKNOWN);
    return false;
  }
  std::string text;
  text.reserve(bytes.size() + kSpareTerminators);
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    if (bytes[i] != '\r') {
      text += bytes[i];
      continue;
    }
    text += '\n';
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  text.append(kSpareTerminators, '\0');
  document.SetValue(fileName);
  document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return !document.Error();
}

}  // namespace

// The tag is " <" + the source file's name + "@" + line + ">", identifying
// where in the reading code a failure was raised.
void failReading(const std::string& message, const char* sourceFile, int line,
                 const std::string& details) {
  if (const char* slash = std::strrchr(sourceFile, '/')) sourceFile = slash + 1;
  throw std::runtime_error(message + " <" + sourceFile + "@" +
                           std::to_string(line) + ">" + details);
}

void loadDocument(TiXmlDocument& document, const char* fileName) {
  if (loadWithSpareEnd(document, fileName)) return;
  fail(std::string("Couldn't load ") + fileName, __LINE__,
       std::string("\nDescription: ") + document.ErrorDesc() + "\nFile: " +
           fileName + "\nLine: " + std::to_string(document.ErrorRow()) +
           "\nColumn: " + std::to_string(document.ErrorCol()));
}

const TiXmlElement& requiredChild(const TiXmlNode& parent, const char* name,
                                  const std::string& parentName) {
  const TiXmlElement* child = parent.FirstChildElement(name);
  if (child == nullptr) {
    fail("Element (" + parentName +
             ") does NOT contain a child with the value of '" + name + "'",
         __LINE__);
  }
  return *child;
}

std::string requiredAttribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  if (value == nullptr) {
    fail(std::string("Attribute '") + name + "' does not exist", __LINE__);
  }
  return value;
}

int32_t toInteger(const std::string& text) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  int32_t value = 0;
  if (!(stream >> value)) {
    fail("Could not convert \"" + text + "\" to target type", __LINE__);
  }
  return value;
}

int32_t toIntegerIn(const std::string& text, const char* settingName,
                    int32_t least, int32_t most) {
  int32_t value = 0;
  try {
    value = toInteger(text);
  } catch (const std::runtime_error& failure) {
    throw UnconvertedSetting(failure.what(), std::string("The setting ") +
                                                 settingName +
                                                 " takes a whole number from " +
                                                 std::to_string(least) +
                                                 " to " + std::to_string(most));
  }
  if (value < least || value > most) {
    fail("Could not convert \"" + text + "\" of " + settingName +
             " to a number from " + std::to_string(least) + " to " +
             std::to_string(most),
         __LINE__);
  }
  return value;
}

void forEachChildElement(
    const TiXmlElement& parent,
    const std::function<void(const TiXmlElement&)>& visit) {
  for (const TiXmlNode* node = parent.FirstChild(); node != nullptr;
       node = node->NextSibling()) {
    if (node->Type() == TiXmlNode::TINYXML_UNKNOWN) {
      fail("Type is unsupported", __LINE__);
    }
    if (const TiXmlElement* element = node->ToElement()) visit(*element);
  }
}

}  // namespace config
