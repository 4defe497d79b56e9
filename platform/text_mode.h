// The byte conversions of text-mode files, the same on every system: what a
// text written in text mode is stored as, and what a text-mode read delivers
// from the stored bytes. Pure functions; any thread may call them.
#ifndef PLATFORM_TEXT_MODE_H_
#define PLATFORM_TEXT_MODE_H_

#include <string>

namespace platform {

// The bytes stored for `text`: each LF (0x0A) becomes CR LF; every other byte,
// a CR (0x0D) already in the text included, is stored unchanged. Never fails.
std::string textToStoredBytes(const std::string& text);

// The text delivered from `stored`: each CR immediately followed by LF becomes
// one LF, any other CR is kept, and a byte 0x1A ends the text (nothing from
// it on is delivered). Never fails.
std::string storedBytesToText(const std::string& stored);

}  // namespace platform

#endif  // PLATFORM_TEXT_MODE_H_
