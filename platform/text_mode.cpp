#include "platform/text_mode.h"

namespace platform {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1A';

}  // namespace

std::string textToStoredBytes(const std::string& text) {
  std::string stored;
  stored.reserve(text.size());
  for (char byte : text) {
    if (byte == kLineFeed) stored += kCarriageReturn;
    stored += byte;
  }
  return stored;
}

std::string storedBytesToText(const std::string& stored) {
  std::string text;
  text.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    char byte = stored[i];
    if (byte == kEndOfText) break;
    if (byte == kCarriageReturn && i + 1 < stored.size() &&
        stored[i + 1] == kLineFeed) {
      continue;  // the LF that follows is delivered alone
    }
    text += byte;
  }
  return text;
}

}  // namespace platform
