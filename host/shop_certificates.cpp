/*
 * Makes and reads back the keys and certificates of a two-level hierarchy: a self-signed authority
 * and the server certificates it signs. The public functions exchange PEM text, while the OpenSSL
 * objects live only inside a call, held by owning pointers that free them when an exception
 * passes. Both makers follow one path: a fresh key, newCertificate(), the issuer's name, the
 * extensions, then the signature. tillNames() builds the list that makeTillCertificate() expects,
 * with the machine's own names in front. check() turns a failed step into a std::runtime_error.
 */
#include "host/shop_certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/buffer.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace host {
namespace {

template <typename T, void (*kFree)(T*)>
struct Freer {
  void operator()(T* object) const { kFree(object); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using Names =
    std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES, GENERAL_NAMES_free>>;
using Extension =
    std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

// `what`, then OpenSSL's reason for the failure when it gives one.
[[noreturn]] void failWithOpenssl(const std::string& what) {
  // Takes the oldest queued error, then empties the queue so that the rest cannot be reported as
  // the reason of a later, unrelated failure.
  unsigned long error = ERR_get_error();
  ERR_clear_error();
  if (error == 0) throw std::runtime_error(what);
  char reason[256] = "";
  ERR_error_string_n(error, reason, sizeof reason);
  throw std::runtime_error(what + ": " + reason);
}

void check(bool done, const char* what) {
  if (!done) failWithOpenssl(what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "Unable to make a P-256 key");
  return key;
}

// A random positive serial number of 127 bits, as CAs are asked to use, so
// that two certificates of one authority never share one.
void setRandomSerial(X509* certificate) {
  unsigned char bytes[16];
  check(RAND_bytes(bytes, sizeof bytes) == 1, "Unable to draw a serial number");
  // Clearing the top bit keeps the DER integer positive without an extra leading byte: a first
  // byte of 0xff becomes 0x7f.
  bytes[0] &= 0x7f;
  Number serial(BN_bin2bn(bytes, sizeof bytes, nullptr));
  check(serial != nullptr &&
            BN_to_ASN1_INTEGER(serial.get(),
                               X509_get_serialNumber(certificate)) != nullptr,
        "Unable to set the serial number");
}

// A version 3 certificate for `key`, named `commonName`, valid from an hour
// ago (a device whose clock is a little behind takes it too) for `days`.
Certificate newCertificate(EVP_PKEY* key, const std::string& commonName,
                           int days) {
  Certificate certificate(X509_new());
  // The version field counts from zero, so 2 means version 3, which extensions need.
  check(certificate != nullptr && X509_set_version(certificate.get(), 2) == 1,
        "Unable to make a certificate");
  setRandomSerial(certificate.get());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  check(X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_UTF8,
            reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
            0) == 1,
        "Unable to name the certificate");
  // The null time means now, so the whole span is `days` plus the hour before: for 10 days, 241
  // hours.
  check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) &&
            X509_time_adj_ex(X509_getm_notAfter(certificate.get()), days, 0,
                             nullptr),
        "Unable to set the certificate's validity");
  check(X509_set_pubkey(certificate.get(), key) == 1,
        "Unable to put the key into the certificate");
  return certificate;
}

// Adds the extension `nid` as OpenSSL's configuration syntax writes it, for
// `certificate` issued by `issuer`.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  // The context lets a value refer to the certificates: "hash" is computed from the subject's
  // public key, which must therefore be set already, and "keyid:always" copies the issuer's key
  // identifier and fails if it has none.
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  check(extension != nullptr &&
            X509_add_ext(certificate, extension.get(), -1) == 1,
        "Unable to add an extension to the certificate");
}

// The subjectAltName entries: an IP address entry for each address, a DNS
// entry for each host name.
void addServerNames(X509* certificate, const std::vector<std::string>& names) {
  Names entries(sk_GENERAL_NAME_new_null());
  check(entries != nullptr, "Unable to list the certificate's names");
  for (const std::string& name : names) {
    GENERAL_NAME* entry = GENERAL_NAME_new();
    check(entry != nullptr, "Unable to list the certificate's names");
    ASN1_OCTET_STRING* address = a2i_IPADDRESS(name.c_str());
    // A name that is no address may leave an error in the queue, which would otherwise appear as
    // the reason of a later failure.
    ERR_clear_error();
    if (address != nullptr) {
      // The entry takes ownership of the value, and the list that of the entry, so freeing
      // `entries` releases them all.
      GENERAL_NAME_set0_value(entry, GEN_IPADD, address);
    } else {
      ASN1_IA5STRING* host = ASN1_IA5STRING_new();
      check(host != nullptr && ASN1_STRING_set(host, name.data(),
                                               static_cast<int>(name.size())),
            "Unable to list the certificate's names");
      GENERAL_NAME_set0_value(entry, GEN_DNS, host);
    }
    sk_GENERAL_NAME_push(entries.get(), entry);
  }
  // Encodes the list into the certificate, so `entries` stays ours to free; the flag makes a
  // second subjectAltName an error rather than a duplicate.
  check(X509_add1_ext_i2d(certificate, NID_subject_alt_name, entries.get(), 0,
                          X509V3_ADD_DEFAULT) == 1,
        "Unable to add the certificate's names");
}

std::string bioText(BIO* bio) {
  BUF_MEM* memory = nullptr;
  BIO_get_mem_ptr(bio, &memory);
  // The buffer belongs to the BIO and has no terminating zero, so its text is copied by length
  // before the BIO is freed.
  return std::string(memory->data, memory->length);
}

std::string pemOf(X509* certificate) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(bio != nullptr && PEM_write_bio_X509(bio.get(), certificate) == 1,
        "Unable to write the certificate");
  return bioText(bio.get());
}

std::string pemOf(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  // Without a cipher the key is written unencrypted; readKey() could not read it back otherwise,
  // as it supplies no pass phrase.
  check(bio != nullptr &&
            PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0,
                                     nullptr, nullptr) == 1,
        "Unable to write the key");
  return bioText(bio.get());
}

// The last day of `certificate`'s validity, "YYYY-MM-DD".
std::string validUntil(const X509* certificate) {
  std::tm until{};
  check(ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &until) == 1,
        "Unable to read the certificate's validity");
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &until);
  return text;
}

Bio readerOf(const std::string& text) {
  // The BIO reads `text` in place without copying it, so the string must outlive the reader.
  Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  check(bio != nullptr, "Unable to read a PEM text");
  return bio;
}

Certificate readCertificate(const std::string& pem) {
  Certificate certificate(
      PEM_read_bio_X509(readerOf(pem).get(), nullptr, nullptr, nullptr));
  check(certificate != nullptr,
        "The shop authority's certificate is unreadable");
  return certificate;
}

// No one is asked for a pass phrase: a key that needs one is unreadable.
int refusePassPhrase(char*, int, int, void*) { return 0; }

Key readKey(const std::string& pem) {
  Key key(PEM_read_bio_PrivateKey(readerOf(pem).get(), nullptr,
                                  refusePassPhrase, nullptr));
  check(key != nullptr,
        "The shop authority's key is unreadable or protected by a pass phrase");
  return key;
}

// The day of today, "YYYY-MM-DD" (UTC), for the authority's name.
std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm day{};
  char text[16] = "";
  if (OPENSSL_gmtime(&now, &day) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  }
  return text;
}

// Labels of letters, digits and hyphens, none empty or longer than 63 or
// beginning or ending with a hyphen, at most 253 characters, the last label
// not all digits (a mistyped address such as 192.168.1).
bool isHostName(const std::string& name) {
  if (name.empty() || name.size() > 253) return false;
  std::size_t begin = 0;
  bool lastAllDigits = false;
  // Takes one label per round: "till-1.shop" ends its labels at 6 and 11 and stops with `begin` at
  // 12. The `<=` gives a trailing dot its empty label, so "shop." is refused.
  while (begin <= name.size()) {
    std::size_t end = std::min(name.find('.', begin), name.size());
    std::string label = name.substr(begin, end - begin);
    if (label.empty() || label.size() > 63 || label.front() == '-' ||
        label.back() == '-') {
      return false;
    }
    // Starts afresh for each label, so that the value left after the loop is the last label's:
    // "192.168.1" leaves true, "1.shop" false.
    lastAllDigits = true;
    for (char c : label) {
      unsigned char byte = static_cast<unsigned char>(c);
      if (!std::isalnum(byte) && c != '-') return false;
      if (!std::isdigit(byte)) lastAllDigits = false;
    }
    begin = end + 1;
  }
  return !lastAllDigits;
}

bool isAddress(const std::string& name) {
  ASN1_OCTET_STRING* address = a2i_IPADDRESS(name.c_str());
  ERR_clear_error();
  ASN1_OCTET_STRING_free(address);
  return address != nullptr;
}

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// localhost, 127.0.0.1 and ::1: how a page on the till itself calls it.
constexpr std::size_t kMachineNames = 3;

}  // namespace

// Subject and issuer are the same name, and the key signs its own certificate. The signature
// covers the name and the extensions, so it must come last.
CertifiedKey makeShopAuthority() {
  Key key = newKey();
  Certificate certificate = newCertificate(
      key.get(), "Varnolt shop authority " + today(), kAuthorityDays);
  X509* self = certificate.get();
  check(X509_set_issuer_name(self, X509_get_subject_name(self)) == 1,
        "Unable to name the certificate's issuer");
  // pathlen:0 lets this authority sign end certificates but no further authority below it.
  addExtension(self, self, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  addExtension(self, self, NID_key_usage, "critical,keyCertSign,cRLSign");
  // makeTillCertificate() needs this identifier to point a till's certificate at its authority.
  addExtension(self, self, NID_subject_key_identifier, "hash");
  check(X509_sign(self, key.get(), EVP_sha256()) > 0,
        "Unable to sign the shop authority's certificate");
  return {pemOf(self), pemOf(key.get()), validUntil(self)};
}

CertifiedKey readShopAuthority(const std::string& certificatePem,
                               const std::string& keyPem) {
  Certificate certificate = readCertificate(certificatePem);
  Key key = readKey(keyPem);
  if (X509_check_private_key(certificate.get(), key.get()) != 1) {
    failWithOpenssl(
        "The shop authority's key does not belong to its certificate");
  }
  // Other non-zero results mark older or partial forms of authority; 1 alone means that the basic
  // constraints say so.
  if (X509_check_ca(certificate.get()) != 1) {
    throw std::runtime_error(
        "The shop authority's certificate is not a certificate authority's");
  }
  std::string until = validUntil(certificate.get());
  if (X509_cmp_current_time(X509_get0_notAfter(certificate.get())) < 0) {
    throw std::runtime_error("The shop authority expired on " + until);
  }
  return {certificatePem, keyPem, until};
}

std::vector<std::string> tillNames(const std::vector<std::string>& given) {
  std::vector<std::string> names = {"localhost", "127.0.0.1", "::1"};
  for (const std::string& name : given) {
    if (!isAddress(name) && !isHostName(name)) {
      throw std::runtime_error("Not a host name or an IP address: " + name);
    }
    // Looks through the names already added too: given "Till-1", "till-1" and "LOCALHOST", only
    // "Till-1" joins the first three.
    bool known = std::any_of(
        names.begin(), names.end(),
        [&](const std::string& listed) { return sameName(listed, name); });
    if (!known) names.push_back(name);
  }
  return names;
}

// REQUIRES: `names` is not empty and, as tillNames() returns it, begins with the three machine
// names.
CertifiedKey makeTillCertificate(const CertifiedKey& authority,
                                 const std::vector<std::string>& names) {
  Certificate issuer = readCertificate(authority.certificatePem);
  Key issuerKey = readKey(authority.keyPem);
  Key key = newKey();
  // The first name the caller gave, names[3], becomes the common name; with none given it is
  // names[0], "localhost".
  Certificate certificate = newCertificate(
      key.get(), names.size() > kMachineNames ? names[kMachineNames] : names[0],
      kTillDays);
  X509* till = certificate.get();
  check(X509_set_issuer_name(till, X509_get_subject_name(issuer.get())) == 1,
        "Unable to name the certificate's issuer");
  addExtension(till, issuer.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(till, issuer.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(till, issuer.get(), NID_ext_key_usage, "serverAuth");
  addExtension(till, issuer.get(), NID_subject_key_identifier, "hash");
  addExtension(till, issuer.get(), NID_authority_key_identifier,
               "keyid:always");
  addServerNames(till, names);
  // Signed with the authority's key, not the till's own, and only after everything the signature
  // must cover is in place.
  check(X509_sign(till, issuerKey.get(), EVP_sha256()) > 0,
        "Unable to sign the till's certificate");
  return {pemOf(till), pemOf(key.get()), validUntil(till)};
}

}  // namespace host
