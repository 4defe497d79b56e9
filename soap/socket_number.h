// The decimal number of an engine socket for console and log lines. A socket
// is an int on POSIX but a 64-bit handle on Windows, so it is never cast to
// int. Thread-safe.
#ifndef SOAP_SOCKET_NUMBER_H_
#define SOAP_SOCKET_NUMBER_H_

#include <string>

#include "stdsoap2.h"

namespace soapbinding {

// The socket's number in decimal, or "-1" for no socket.
inline std::string socketNumber(SOAP_SOCKET socket) {
  if (!soap_valid_socket(socket)) return "-1";
  return std::to_string(socket);
}

}  // namespace soapbinding

#endif  // SOAP_SOCKET_NUMBER_H_
