#include "config/xml_reader.h"

#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace config {
namespace {

// " <" + this source file's name + "@" + line + ">", identifying where in the
// reading code a failure was raised.
std::string locationTag(int line) {
  const char* file = __FILE__;
  if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
  return " <" + std::string(file) + "@" + std::to_string(line) + ">";
}

[[noreturn]] void fail(const std::string& message, int line,
                       const std::string& details = "") {
  throw std::runtime_error(message + locationTag(line) + details);
}

}  // namespace

void loadDocument(TiXmlDocument& document, const char* fileName) {
  if (document.LoadFile(fileName, TIXML_DEFAULT_ENCODING)) return;
  fail(std::string("Couldn't load ") + fileName, __LINE__,
       std::string("\nDescription: ") + document.ErrorDesc() +
           "\nFile: " + fileName +
           "\nLine: " + std::to_string(document.ErrorRow()) +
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
