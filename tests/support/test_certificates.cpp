#include "tests/support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"

namespace testing_support {

void runOpenssl(const TempDir& dir, const std::vector<std::string>& arguments) {
  ChildProcess openssl(OPENSSL_PROGRAM, arguments, dir.path());
  if (openssl.waitExit(std::chrono::seconds(60)) != 0) {
    throw std::runtime_error("openssl " + arguments.front() +
                             " failed: " + openssl.output(Stream::kErr));
  }
}

TestCertificates makeTestCertificates(const TempDir& dir,
                                      KeyAlgorithm algorithm) {
  TestCertificates made{dir.file("ca.pem"), dir.file("server.pem"),
                        dir.file("server.key")};
  // openssl req -x509 with a new key of the algorithm, then `rest`.
  auto request = [&](const std::vector<std::string>& rest) {
    std::vector<std::string> arguments = {"req", "-x509", "-newkey"};
    if (algorithm == KeyAlgorithm::kEcdsaP256) {
      arguments.insert(arguments.end(),
                       {"ec", "-pkeyopt", "ec_paramgen_curve:P-256"});
    } else {
      arguments.push_back("rsa:2048");
    }
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    runOpenssl(dir, arguments);
  };
  request({"-nodes", "-keyout", dir.file("ca.key"), "-out", made.authority,
           "-days", "2", "-subj", "/CN=Varnolt test authority"});
  request({"-nodes", "-keyout", made.key, "-out", made.certificate, "-days",
           "2", "-subj", "/CN=localhost", "-CA", made.authority, "-CAkey",
           dir.file("ca.key"), "-addext",
           "subjectAltName=DNS:localhost,IP:127.0.0.1", "-addext",
           "basicConstraints=CA:FALSE", "-addext",
           "extendedKeyUsage=serverAuth"});
  return made;
}

std::string keyKind(const std::string& keyFile) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(keyFile.c_str(), "r"), std::fclose);
  if (!file) throw std::runtime_error("cannot open " + keyFile);
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
      EVP_PKEY_free);
  if (!key) throw std::runtime_error("no private key in " + keyFile);
  if (EVP_PKEY_is_a(key.get(), "RSA")) {
    return "RSA " + std::to_string(EVP_PKEY_get_bits(key.get()));
  }
  char curve[80] = "";
  EVP_PKEY_get_utf8_string_param(key.get(), "group", curve, sizeof curve,
                                 nullptr);
  return std::string(EVP_PKEY_get0_type_name(key.get())) + " " + curve;
}

std::string publicKeyHash(const std::string& certificateFile) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(certificateFile.c_str(), "r"), std::fclose);
  if (!file) throw std::runtime_error("cannot open " + certificateFile);
  std::unique_ptr<X509, void (*)(X509*)> certificate(
      PEM_read_X509(file.get(), nullptr, nullptr, nullptr), X509_free);
  if (!certificate)
    throw std::runtime_error("no certificate in " + certificateFile);
  unsigned char* der = nullptr;
  int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate.get()), &der);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(der, length, digest, &digestLength, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  unsigned char encoded[4 * EVP_MAX_MD_SIZE];
  int encodedLength = EVP_EncodeBlock(encoded, digest, digestLength);
  return std::string(reinterpret_cast<char*>(encoded), encodedLength);
}

std::string browserTrustOption(const TestCertificates& certificates) {
  return "--ignore-certificate-errors-spki-list=" +
         publicKeyHash(certificates.certificate);
}

std::string tlsSettings(const TestCertificates& certificates) {
  return "    <ServerCertificate value=\"" +
         servicePath(certificates.certificate) +
         "\"/>\n    <ServerKey value=\"" + servicePath(certificates.key) +
         "\"/>\n";
}

MadeCertificates makeCertificatesWithTheService(
    const TempDir& dir, const std::vector<std::string>& names) {
  std::vector<std::string> arguments = {"--make-certificate", "--data-folder",
                                        servicePath(dir.path())};
  arguments.insert(arguments.end(), names.begin(), names.end());
  auto command = startCommand(serviceCommand(), arguments, dir.path());
  if (command->waitExit(std::chrono::seconds(60)) != 0) {
    throw std::runtime_error("--make-certificate failed: " +
                             command->output(Stream::kErr));
  }
  MadeCertificates made{
      {dir.file("shop-ca.pem"), dir.file("till.pem"), dir.file("till.key")},
      "",
      command->output(Stream::kOut)};
  made.output.erase(std::remove(made.output.begin(), made.output.end(), '\r'),
                    made.output.end());
  const std::string before = "beside ServerPort:\n";
  std::size_t begin = made.output.find(before);
  std::size_t end = made.output.find("or in appSettings:");
  if (begin == std::string::npos || end == std::string::npos) {
    throw std::runtime_error("no configuration lines: " + made.output);
  }
  begin += before.size();
  made.settings = made.output.substr(begin, end - begin);
  return made;
}

}  // namespace testing_support
