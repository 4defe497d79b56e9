// Replacing every occurrence of one text in another, as the exchange does
// with line ends and their escape. Thread-safe.
#ifndef EXCHANGE_REPLACE_ALL_H_
#define EXCHANGE_REPLACE_ALL_H_

#include <string>

namespace exchange {

// `text` with each occurrence of `needle` replaced by `replacement`, taken
// left to right without overlap; inserted text is never searched again. An
// empty needle changes nothing. Never fails.
std::string replaceAll(const std::string& text, const std::string& needle,
                       const std::string& replacement);

}  // namespace exchange

#endif  // EXCHANGE_REPLACE_ALL_H_
