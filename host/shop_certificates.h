// The certificates of a shop's tills: a certificate authority of the shop's
// own, made once and kept, and for each till a certificate that it signs for
// the names and addresses pages call the till by. Keys are ECDSA keys on the
// P-256 curve, which every current browser and client takes. OpenSSL does
// the work; any thread, one call at a time per object.
#ifndef HOST_SHOP_CERTIFICATES_H_
#define HOST_SHOP_CERTIFICATES_H_

#include <string>
#include <vector>

namespace host {

// A certificate and its private key, both PEM texts, and the last day it is
// valid on, "YYYY-MM-DD" (UTC).
struct CertifiedKey {
  std::string certificatePem;
  std::string keyPem;
  std::string validUntil;
};

// Days a shop's authority is valid: ten years.
constexpr int kAuthorityDays = 3650;
// Days a till's certificate is valid: the most that browsers accept.
constexpr int kTillDays = 825;

// A new authority, "Varnolt shop authority" and the day it is made in its
// name, valid for kAuthorityDays, that may sign server certificates only
// (no intermediate authorities). Throws std::runtime_error with OpenSSL's
// reason when OpenSSL fails.
CertifiedKey makeShopAuthority();

// Reads an authority from its PEM texts, as makeShopAuthority() gave them
// or an administrator made them. Throws std::runtime_error when either text
// is not readable (a key with a pass phrase included), the key does not
// belong to the certificate, or the certificate is no authority's.
CertifiedKey readShopAuthority(const std::string& certificatePem,
                               const std::string& keyPem);

// The names a till's certificate covers: localhost, 127.0.0.1 and ::1, then
// each of `given` that is not among them yet (host names compared without
// regard to case). Throws std::runtime_error naming the first of `given`
// that is neither a host name (letters, digits, hyphens, dots) nor an IPv4
// or IPv6 address.
std::vector<std::string> tillNames(const std::vector<std::string>& given);

// A new key and a certificate for it, signed by `authority`, for the server
// names `names` (tillNames()), its subject's common name the first given
// name after the three of this machine, or localhost; valid for kTillDays.
// Throws std::runtime_error with OpenSSL's reason when OpenSSL fails.
CertifiedKey makeTillCertificate(const CertifiedKey& authority,
                                 const std::vector<std::string>& names);

}  // namespace host

#endif  // HOST_SHOP_CERTIFICATES_H_
