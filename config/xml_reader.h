// A thin reading layer over TinyXML for the configuration loader. Every
// lookup that fails raises std::runtime_error whose message names the item
// and carries a location tag " <file@line>" of the reading code that raised
// it. Main thread only, like the loader.
#ifndef CONFIG_XML_READER_H_
#define CONFIG_XML_READER_H_

#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace config {

// Throws std::runtime_error with `message`, the location tag of `sourceFile`
// at `line`, then `details`: the failure of a check of the loader's own, in
// the words and form of the readers' failures.
[[noreturn]] void failReading(const std::string& message,
                              const char* sourceFile, int line,
                              const std::string& details = "");

// Loads and parses `fileName` with the parser's default encoding handling.
// Throws the load message, with the parser's description, line and column,
// when the file cannot be opened or is not well-formed.
void loadDocument(TiXmlDocument& document, const char* fileName);

// The first child element of `parent` named `name`. Throws the missing-child
// message, naming the parent as `parentName`, when there is none.
const TiXmlElement& requiredChild(const TiXmlNode& parent, const char* name,
                                  const std::string& parentName);

// The text of attribute `name`. Throws "Attribute '<name>' does not exist"
// when `element` has no such attribute.
std::string requiredAttribute(const TiXmlElement& element, const char* name);

// Converts `text` as a formatted extraction of a 32-bit integer in the
// classic locale: leading white space, an optional sign, then the digits that
// stand there; what follows them is ignored. Throws "Could not convert
// \"<text>\" to target type" when there is no digit or the number does not
// fit.
int32_t toInteger(const std::string& text);

// The failure of a setting's text that is no number: what() is toInteger()'s
// message as it stands, which does not name the setting; settingLine() is a
// line of the caller's own for after it, "The setting <name> takes a whole
// number from <least> to <most>", without a line end.
class UnconvertedSetting : public std::runtime_error {
 public:
  UnconvertedSetting(const std::string& message, std::string settingLine)
      : std::runtime_error(message), settingLine_(std::move(settingLine)) {}
  const std::string& settingLine() const { return settingLine_; }

 private:
  std::string settingLine_;
};

// Converts `text` as toInteger() does, for the setting `settingName` whose
// value must lie from `least` to `most`. Throws "Could not convert
// \"<text>\" of <settingName> to a number from <least> to <most>" when it
// lies outside, and toInteger()'s message as an UnconvertedSetting when it
// is no number.
int32_t toIntegerIn(const std::string& text, const char* settingName,
                    int32_t least, int32_t most);

// Calls `visit` for each child element of `parent` in document order,
// skipping comments, text and declarations. Throws "Type is unsupported" at
// a node the parser classes as unknown markup.
void forEachChildElement(const TiXmlElement& parent,
                         const std::function<void(const TiXmlElement&)>& visit);

}  // namespace config

#endif  // CONFIG_XML_READER_H_
