// Bytes written as printable text and back, for the command line, the
// console and the journal of the driver simulator.
#ifndef TOOLS_DRIVER_SIMULATOR_ESCAPES_H_
#define TOOLS_DRIVER_SIMULATOR_ESCAPES_H_

#include <string>

namespace simulator {

// `text` with its escapes decoded: "\n" is a line end as a driver writes it
// (CR LF), "\r" a lone CR, "\\" a backslash and "\xHH" the byte HH. Throws
// std::invalid_argument for any other escape or a backslash at the end.
std::string decodeEscapes(const std::string& text);

// The escaped form of `bytes`, printable ASCII on one line, that
// decodeEscapes() turns back into the same bytes. Never fails.
std::string encodeEscapes(const std::string& bytes);

}  // namespace simulator

#endif  // TOOLS_DRIVER_SIMULATOR_ESCAPES_H_
