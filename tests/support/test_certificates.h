// Throw-away TLS identities for the tests, made with the openssl program at
// test time: a certificate authority, and a server certificate that it
// signed for localhost and 127.0.0.1, each with its own RSA-2048 key or
// ECDSA P-256 key.
#ifndef TESTS_SUPPORT_TEST_CERTIFICATES_H_
#define TESTS_SUPPORT_TEST_CERTIFICATES_H_

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testing_support {

struct TestCertificates {
  std::string authority;    // the CA's certificate, for the clients' trust
  std::string certificate;  // the server's certificate
  std::string key;          // the server's private key, unencrypted
};

enum class KeyAlgorithm { kRsa2048, kEcdsaP256 };

// Makes them in `dir`; throws when the openssl program fails.
TestCertificates makeTestCertificates(
    const TempDir& dir, KeyAlgorithm algorithm = KeyAlgorithm::kRsa2048);

// Runs the openssl program with `arguments` in `dir`; throws, with its
// output, when it fails.
void runOpenssl(const TempDir& dir, const std::vector<std::string>& arguments);

// The algorithm and size of the PEM private key in `keyFile`, as
// "RSA 2048" or "EC prime256v1".
std::string keyKind(const std::string& keyFile);

// The base64 SHA-256 hash of the public key of the PEM certificate in
// `certificateFile`, the form in which Chromium takes certificates to trust.
std::string publicKeyHash(const std::string& certificateFile);

// The Chromium option that trusts the server certificate of `certificates`
// by the hash of its public key, as an installed authority makes a browser
// trust a till's certificate.
std::string browserTrustOption(const TestCertificates& certificates);

// The elements that give the Varnolt layout's listener `certificates`.
std::string tlsSettings(const TestCertificates& certificates);

// What `Varnolt --make-certificate` made with the data folder `dir` for
// `names`: its files there, the elements that it showed for the Varnolt
// layout, and all it wrote on standard output.
struct MadeCertificates {
  TestCertificates files;
  std::string settings;
  std::string output;
};

// Runs the service's command; throws, with its output, when it fails.
MadeCertificates makeCertificatesWithTheService(
    const TempDir& dir, const std::vector<std::string>& names);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TEST_CERTIFICATES_H_
