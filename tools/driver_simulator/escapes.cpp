#include "tools/driver_simulator/escapes.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace simulator {
namespace {

int hexDigit(char digit) {
  if (!std::isxdigit(static_cast<unsigned char>(digit))) return -1;
  return std::isdigit(static_cast<unsigned char>(digit))
             ? digit - '0'
             : std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10;
}

}  // namespace

std::string decodeEscapes(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    char kind = i + 1 < text.size() ? text[++i] : '\0';
    if (kind == 'n') {
      bytes += "\r\n";
    } else if (kind == 'r') {
      bytes += '\r';
    } else if (kind == '\\') {
      bytes += '\\';
    } else if (kind == 'x' && i + 2 < text.size() &&
               hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      bytes +=
          static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      throw std::invalid_argument("bad escape in \"" + text + "\"");
    }
  }
  return bytes;
}

std::string encodeEscapes(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      text += "\\n";
      ++i;
    } else if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

}  // namespace simulator
