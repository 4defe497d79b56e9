#include "exchange/replace_all.h"

namespace exchange {

std::string replaceAll(const std::string& text, const std::string& needle,
                       const std::string& replacement) {
  if (needle.empty()) return text;
  std::string replaced;
  replaced.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t found = text.find(needle); found != std::string::npos;
       found = text.find(needle, copied)) {
    replaced.append(text, copied, found - copied);
    replaced += replacement;
    copied = found + needle.size();
  }
  replaced.append(text, copied, std::string::npos);
  return replaced;
}

}  // namespace exchange
