// How the characters of a request's text become the service's narrow text,
// one byte per character, and back. A character up to U+00FF is the byte of
// its code point; a character above it is its Windows-1252 byte where that
// code page has one (U+20AC gives 0x80, U+2014 gives 0x97) and "?"
// otherwise. Nothing is dropped, so the text is never cut short. Pure
// functions and a value type: any thread.
#ifndef SOAP_NARROW_TEXT_H_
#define SOAP_NARROW_TEXT_H_

#include <string>
#include <string_view>

namespace soapbinding {

// The narrow byte for character `c`. REQUIRES: c is not 0.
char narrowByte(char32_t c);

// The character that narrow byte `byte` stands for in a reply: a byte 0x80 to
// 0x9F is its Windows-1252 character where that code page has one (0x80
// gives U+20AC), so that what narrowByte made of a request's character reads
// back as that character; the five bytes the code page leaves unassigned,
// and every other byte, are the character of their own code point.
char32_t wideCharacter(unsigned char byte);

// The UTF-8 bytes of character `c`. REQUIRES: c is at most U+10FFFF and no
// surrogate.
std::string utf8Bytes(char32_t c);

// The character that the body of a character or entity reference names
// (what stands between "&" and ";": "#233", "#xE9", "eacute", "amp"), in
// *c. Returns false, leaving *c alone, for a reference that names no
// character a text can carry: no number or a malformed one, 0, a surrogate,
// a number above U+10FFFF, or a name that is neither one of XML's five nor
// one of HTML's for U+00A0 to U+00FF.
bool decodeReference(std::string_view name, char32_t* c);

// Turns the bytes of a request's character data, UTF-8 or ISO-8859-1, into
// narrow text as they come. In UTF-8 a byte that does not belong to a
// well-formed sequence stands for itself, as in ISO-8859-1.
class NarrowTextWriter final {
 public:
  explicit NarrowTextWriter(bool latin1) : latin1_(latin1) {}

  // Adds one byte of character data. REQUIRES: byte is not 0.
  void putByte(unsigned char byte);
  // Adds a character named by a reference. REQUIRES: c is not 0.
  void putCharacter(char32_t c);
  // The text so far, the bytes of a sequence still open included.
  std::string& finish();

 private:
  void flushPending();

  const bool latin1_;
  std::string text_;
  unsigned char pending_[4] = {};
  int pendingCount_ = 0;
  int sequenceLength_ = 0;
  char32_t character_ = 0;
};

// The narrow text of `bytes`, character data with no markup.
std::string narrowText(std::string_view bytes, bool latin1);

// `text` with every character that XML 1.0 cannot carry, a C0 control other
// than tab, LF and CR, made "?": a reply holding one, even as a character
// reference, is refused whole by XML parsers.
std::string xmlCarriableText(std::string text);

}  // namespace soapbinding

#endif  // SOAP_NARROW_TEXT_H_
