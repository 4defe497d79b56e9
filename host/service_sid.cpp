/*
 * Upper-cases the name, widens it to two bytes a character, and turns its digest into the
 * identifier's text.
 */
#include "host/service_sid.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace host {

std::string serviceSid(const std::string& serviceName) {
  std::string utf16;
  for (char c : serviceName) {
    utf16 += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    utf16 += '\0';
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(utf16.data(), utf16.size(), digest, &length, EVP_sha1(),
                 nullptr) != 1 ||
      length != 20) {
    throw std::runtime_error("Unable to derive the service's account");
  }
  std::string sid = "S-1-5-80";
  for (unsigned int word = 0; word < 5; ++word) {
    uint32_t value = 0;
    // Reads the word's last byte first, whatever the host's byte order: bytes 01 02 03 04 give
    // 0x04030201, written as 67305985.
    for (int byte = 3; byte >= 0; --byte) {
      value = (value << 8) | digest[word * 4 + static_cast<unsigned>(byte)];
    }
    sid += "-" + std::to_string(value);
  }
  return sid;
}

}  // namespace host
