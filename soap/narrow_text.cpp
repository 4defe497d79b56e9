#include "soap/narrow_text.h"

#include <utility>

namespace soapbinding {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char kUnknown = '?';

// The characters of Windows-1252's row 0x80 to 0x9F, by byte; 0 where the
// code page defines none.
constexpr char32_t kWindows1252Row[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// HTML's entity names for U+00A0 to U+00FF, in code point order, which the
// SOAP engine has always accepted in requests.
constexpr const char* kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar",
    "sect",   "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",
    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",
    "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
    "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
    "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute",
    "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",
    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute",
    "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

int digitValue(char digit, int base) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (base == 16 && digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (base == 16 && digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// Any number of leading zeros is allowed; the value stops growing once it
// is past the last code point, so no length of digits overflows.
bool decodeNumber(std::string_view digits, int base, char32_t* c) {
  if (digits.empty()) return false;
  char32_t value = 0;
  for (char digit : digits) {
    int d = digitValue(digit, base);
    if (d < 0) return false;
    if (value <= kLastCodePoint) value = value * base + d;
  }
  bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value == 0 || value > kLastCodePoint || surrogate) return false;
  *c = value;
  return true;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that `lead` begins, or 0 when no
// well-formed sequence begins with it (continuation bytes, the overlong
// leads 0xC0 and 0xC1, leads past U+10FFFF).
int sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The second byte of a sequence is narrower after some leads: it rules out
// overlong forms, surrogates and code points past U+10FFFF.
bool secondByteFits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return isContinuation(second);
  }
}

}  // namespace

char narrowByte(char32_t c) {
  if (c <= 0xFF) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kWindows1252Row[i] == c) return static_cast<char>(0x80 + i);
  }
  return kUnknown;
}

char32_t wideCharacter(unsigned char byte) {
  if (byte < 0x80 || byte > 0x9F) return byte;
  char32_t c = kWindows1252Row[byte - 0x80];
  return c != 0 ? c : byte;
}

std::string utf8Bytes(char32_t c) {
  std::string bytes;
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
  return bytes;
}

bool decodeReference(std::string_view name, char32_t* c) {
  if (name.size() > 1 && name[0] == '#') {
    if (name[1] == 'x' || name[1] == 'X') {
      return decodeNumber(name.substr(2), 16, c);
    }
    return decodeNumber(name.substr(1), 10, c);
  }
  static constexpr struct {
    const char* name;
    char32_t c;
  } kXmlEntities[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& entity : kXmlEntities) {
    if (name == entity.name) {
      *c = entity.c;
      return true;
    }
  }
  for (int i = 0; i < 96; ++i) {
    if (name == kLatin1Entities[i]) {
      *c = 0xA0 + i;
      return true;
    }
  }
  return false;
}

void NarrowTextWriter::putByte(unsigned char byte) {
  if (latin1_ || (pendingCount_ == 0 && byte < 0x80)) {
    text_ += static_cast<char>(byte);
    return;
  }
  if (pendingCount_ > 0) {
    bool fits = pendingCount_ == 1 ? secondByteFits(pending_[0], byte)
                                   : isContinuation(byte);
    if (fits) {
      pending_[pendingCount_++] = byte;
      character_ = (character_ << 6) | (byte & 0x3F);
      if (pendingCount_ == sequenceLength_) {
        text_ += narrowByte(character_);
        pendingCount_ = 0;
      }
      return;
    }
    // The sequence breaks off: its bytes stand for themselves, and this
    // byte starts afresh.
    flushPending();
    putByte(byte);
    return;
  }
  sequenceLength_ = sequenceLength(byte);
  if (sequenceLength_ == 0) {
    text_ += static_cast<char>(byte);
    return;
  }
  pending_[0] = byte;
  pendingCount_ = 1;
  character_ = byte & (0x7F >> sequenceLength_);
}

void NarrowTextWriter::putCharacter(char32_t c) {
  flushPending();
  text_ += narrowByte(c);
}

std::string& NarrowTextWriter::finish() {
  flushPending();
  return text_;
}

void NarrowTextWriter::flushPending() {
  text_.append(reinterpret_cast<const char*>(pending_), pendingCount_);
  pendingCount_ = 0;
}

std::string narrowText(std::string_view bytes, bool latin1) {
  NarrowTextWriter writer(latin1);
  for (char byte : bytes) writer.putByte(static_cast<unsigned char>(byte));
  return std::move(writer.finish());
}

std::string xmlCarriableText(std::string text) {
  for (char& c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
  }
  return text;
}

}  // namespace soapbinding
