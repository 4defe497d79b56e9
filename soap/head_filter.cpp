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
    char c = bytes[at];
    // A CR not followed by a LF ended its line, so a head of lone CRs ends
    // at its empty line too and its body is not logged, though the engine
    // never serves such a request.
    if (afterCr_ && c != '\n') {
      afterCr_ = false;
      endLine();
      if (!inHead_) break;
    }
    ++at;
    passed += c;
    if (headStart_.size() < kHeadStartLength) headStart_ += c;
    if (c == '\r') {
      afterCr_ = true;
    } else if (c == '\n') {
      afterCr_ = false;
      endLine();
    } else {
      lineEmpty_ = false;
    }
  }
  if (at < length) passed += bodyNote(length - at);
  return passed;
}

void HeadFilter::endLine() {
  if (!lineEmpty_) {
    lineEmpty_ = true;
    return;
  }
  inHead_ = isInterimReply(headStart_);
  headStart_.clear();
  lineEmpty_ = false;
}

}  // namespace soapbinding
