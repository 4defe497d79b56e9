// `Varnolt --make-certificate` through the real binary: the shop authority
// made once and reused, the till's certificate it signs for this machine's
// names and the given ones, the keys for their owner alone, and what it
// refuses to make.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "tests/support/child_process.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace testing_support {
namespace {

struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, CertificateFree>;

Certificate readCertificate(const std::string& path) {
  std::string pem = readFile(path);
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  Certificate certificate(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return certificate;
}

// True when `till` verifies for a TLS server against `authority` alone.
bool signedBy(X509* till, X509* authority) {
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, authority);
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  X509_STORE_CTX_init(context, store, till, nullptr);
  X509_STORE_CTX_set_purpose(context, X509_PURPOSE_SSL_SERVER);
  bool verified = X509_verify_cert(context) == 1;
  X509_STORE_CTX_free(context);
  X509_STORE_free(store);
  return verified;
}

bool coversHost(X509* certificate, const std::string& name) {
  return X509_check_host(certificate, name.data(), name.size(), 0, nullptr) ==
         1;
}

bool coversAddress(X509* certificate, const char* address) {
  return X509_check_ip_asc(certificate, address, 0) == 1;
}

// Readable by the owner alone where the service's system has permission
// bits; on Windows an access list says who may read (private_file.h), which
// the platform tests check.
void expectPrivate(const std::string& path) {
  if (serviceOnWindows()) return;
  std::optional<unsigned> bits = platform::permissionBits(path);
  ASSERT_TRUE(bits) << path;
  EXPECT_EQ(*bits, 0600u) << path;
}

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

CommandRun makeCertificate(const std::vector<std::string>& arguments,
                    const TempDir& in) {
  std::vector<std::string> words = {"--make-certificate"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  auto command = startCommand(serviceCommand(), words, in.path());
  int status = command->waitExit(std::chrono::seconds(60));
  return {status, command->output(Stream::kOut), command->output(Stream::kErr)};
}

TEST(MakeCertificateTest, SignsTheTillsNamesWithAnAuthorityMadeOnceAndReused) {
  TempDir first;
  MadeCertificates made =
      makeCertificatesWithTheService(first, {"till1", "192.168.1.20"});
  EXPECT_NE(made.output.find("Made the shop authority"), std::string::npos)
      << made.output;
  Certificate authority = readCertificate(made.files.authority);
  Certificate till = readCertificate(made.files.certificate);
  ASSERT_TRUE(authority && till);
  EXPECT_TRUE(signedBy(till.get(), authority.get()));
  for (const char* host : {"localhost", "till1", "TILL1"}) {
    EXPECT_TRUE(coversHost(till.get(), host)) << host;
  }
  for (const char* address : {"127.0.0.1", "::1", "192.168.1.20"}) {
    EXPECT_TRUE(coversAddress(till.get(), address)) << address;
  }
  EXPECT_FALSE(coversHost(till.get(), "till2"));
  EXPECT_FALSE(coversAddress(till.get(), "192.168.1.21"));
  for (const char* file : {"till.key", "shop-ca.key", "till.pem"}) {
    expectPrivate(first.file(file));
  }
  // The configuration lines name the files the service is to read.
  EXPECT_NE(made.settings.find("<ServerKey value=\"" +
                               servicePath(made.files.key) + "\"/>"),
            std::string::npos)
      << made.settings;

  // A second till takes the first one's authority from the folder that
  // holds it, and leaves it as it is.
  std::string authorityText = readFile(made.files.authority);
  TempDir second;
  CommandRun run = makeCertificate({"--data-folder", servicePath(second.path()),
                             "--ca-folder", servicePath(first.path()), "till2"},
                            second);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Reused the shop authority"), std::string::npos)
      << run.out;
  EXPECT_EQ(readFile(made.files.authority), authorityText);
  EXPECT_FALSE(std::filesystem::exists(second.file("shop-ca.pem")));
  Certificate secondTill = readCertificate(second.file("till.pem"));
  ASSERT_TRUE(secondTill);
  EXPECT_TRUE(signedBy(secondTill.get(), authority.get()));
  EXPECT_TRUE(coversHost(secondTill.get(), "till2"));
  EXPECT_FALSE(coversHost(secondTill.get(), "till1"));
}

// Nothing of the till's is written when the names or the authority cannot
// be used; the reason is on standard error.
TEST(MakeCertificateTest, RefusesNamesAndAuthoritiesItCannotUse) {
  TempDir other;
  makeCertificatesWithTheService(other, {});
  const struct {
    const char* name;
    std::vector<std::string> names;
    const char* authorityFile;  // copied from `other`, as shop-ca.key too
    const char* keyFile;
    const char* reason;
  } cases[] = {
      {"a name with an underscore",
       {"till_1"},
       nullptr,
       nullptr,
       "Not a host name or an IP address: till_1"},
      {"an address cut short",
       {"till1", "192.168.1"},
       nullptr,
       nullptr,
       "Not a host name or an IP address: 192.168.1"},
      {"a certificate without its key",
       {},
       "shop-ca.pem",
       nullptr,
       "shop-ca.key: the shop authority needs both"},
      {"a key of another certificate",
       {},
       "shop-ca.pem",
       "till.key",
       "The shop authority's key does not belong to its certificate"},
      {"a certificate that is no authority's",
       {},
       "till.pem",
       "till.key",
       "is not a certificate authority's"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    if (row.authorityFile != nullptr) {
      std::filesystem::copy_file(other.file(row.authorityFile),
                                 dir.file("shop-ca.pem"));
    }
    if (row.keyFile != nullptr) {
      std::filesystem::copy_file(other.file(row.keyFile),
                                 dir.file("shop-ca.key"));
    }
    std::vector<std::string> arguments = {"--data-folder",
                                          servicePath(dir.path())};
    arguments.insert(arguments.end(), row.names.begin(), row.names.end());
    CommandRun run = makeCertificate(arguments, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("till.pem")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("till.key")));
  }
}

}  // namespace
}  // namespace testing_support
