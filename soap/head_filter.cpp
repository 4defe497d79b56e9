#include "soap/head_filter.h"

namespace soapbinding {
namespace {

constexpr char kInterimStatus[] = "HTTP/1.1 1";
constexpr std::size_t kHeadStartLength = sizeof kInterimStatus - 1;

std::string bodyNote(std::size_t count) {
  return "[" + std::to_string(count) + " bytes of body not logged]\r\n";
}

// An interim reply such as "HTTP/1.1 100 Continue" is followed by the
// reply's own head.
bool isInterimReply(const std::string& headStart) {
  return headStart == kInterimStatus;
}

}  // namespace

std::string HeadFilter::pass(const char* bytes, std::size_t length) {
  std::size_t at = 0;
  std::string passed;
  while (at < length && inHead_) {
    char c = bytes[at++];
    passed += c;
    if (headStart_.size() < kHeadStartLength) headStart_ += c;
    if (c == '\n') {
      if (lineEmpty_) {
        inHead_ = isInterimReply(headStart_);
        headStart_.clear();
        lineEmpty_ = false;
      } else {
        lineEmpty_ = true;
      }
    } else if (c != '\r') {
      lineEmpty_ = false;
    }
  }
  if (at < length) passed += bodyNote(length - at);
  return passed;
}

}  // namespace soapbinding
