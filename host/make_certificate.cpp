#include "host/make_certificate.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "host/openssl_setup.h"
#include "host/shop_certificates.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

namespace host {
namespace {

std::string readWhole(const std::string& path) {
  platform::RegularFile file;
  std::string bytes;
  if (!file.openForReading(path) || !file.readAll(&bytes)) {
    throw std::runtime_error("Unable to read " + path);
  }
  return bytes;
}

// Every file of the command is written whole or not at all; the
// certificates are public, but only their users need to read them.
void writeWhole(const std::string& path, const std::string& bytes,
                const platform::PrivateReaders& readers) {
  int error = 0;
  if (!platform::writePrivateFile(path, bytes, readers, &error)) {
    throw std::runtime_error("Unable to write " + path +
                             ". Error=" + std::to_string(error) + " (" +
                             platform::errorDescription(error) + ")");
  }
}

// The path as the configuration and a console should show it: absolute.
std::string shown(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().make_preferred().string();
}

struct Authority {
  CertifiedKey issuer;
  std::string certificatePath;
  bool made;
};

// The authority in `folder`: both of its files read, or both made there
// when neither is.
Authority authorityIn(const std::string& folder) {
  std::string certificate =
      platform::joinPath(folder, kAuthorityCertificateFile);
  std::string key = platform::joinPath(folder, kAuthorityKeyFile);
  bool hasCertificate = platform::fileExists(certificate);
  bool hasKey = platform::fileExists(key);
  if (hasCertificate && hasKey) {
    return {readShopAuthority(readWhole(certificate), readWhole(key)),
            certificate, false};
  }
  if (hasCertificate || hasKey) {
    // A new authority beside half of the old one would leave the shop's
    // devices trusting one that no longer signs.
    throw std::runtime_error(
        "Found " + (hasCertificate ? certificate : key) + " without " +
        (hasCertificate ? key : certificate) +
        ": the shop authority needs both; restore the other or move this "
        "one away");
  }
  CertifiedKey made = makeShopAuthority();
  // Administrators alone: whoever has the key can make certificates that
  // every device of the shop trusts.
  writeWhole(key, made.keyPem, {});
  writeWhole(certificate, made.certificatePem, {});
  return {made, certificate, true};
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

void showResult(const Authority& authority, const std::string& authorityFolder,
                const std::string& certificate, const std::string& key,
                const std::vector<std::string>& names,
                const CertifiedKey& till) {
  std::string ca = shown(authority.certificatePath);
  std::printf(
      "%s the shop authority %s (its key %s beside it), valid until "
      "%s\n",
      authority.made ? "Made" : "Reused", ca.c_str(), kAuthorityKeyFile,
      authority.issuer.validUntil.c_str());
  std::printf(
      "Made the till's certificate %s and its key %s for %s, valid "
      "until %s\n",
      shown(certificate).c_str(), shown(key).c_str(), joined(names).c_str(),
      till.validUntil.c_str());
  std::printf(R"(
In the configuration, beside ServerPort:
  <ServerCertificate value="%s"/>
  <ServerKey value="%s"/>
or in appSettings:
  <add key="serverCertificate" value="%s"/>
  <add key="serverKey" value="%s"/>
then restart the service.

Each device whose browser or program calls this till must trust the shop
authority %s:
  Windows (Chrome, Edge), as an administrator:
    certutil -addstore -f Root "%s"
  Firefox: Settings, Privacy & Security, View Certificates, Authorities,
    Import; or with NSS's certutil into a profile folder PROFILE (the first
    line only where it holds no database yet):
    certutil -N -d sql:PROFILE --empty-password
    certutil -A -d sql:PROFILE -n "Varnolt shop authority" -t C,, -i "%s"
  Debian, Ubuntu, as root:
    cp "%s" /usr/local/share/ca-certificates/varnolt-shop-ca.crt
    update-ca-certificates
  Programs: curl --cacert, Python's REQUESTS_CA_BUNDLE, Node's
    NODE_EXTRA_CA_CERTS naming that file.

Keep %s in %s: the next till's certificate comes from the
same authority when that till runs --make-certificate with --ca-folder
naming a folder that holds both files (copy them there, e.g. onto a USB
stick), so that the devices trust it too.
)",
              shown(certificate).c_str(), shown(key).c_str(),
              shown(certificate).c_str(), shown(key).c_str(), ca.c_str(),
              ca.c_str(), ca.c_str(), ca.c_str(), kAuthorityKeyFile,
              shown(authorityFolder).c_str());
}

}  // namespace

int makeCertificate(const CommandLine& commandLine) {
  initialiseOpenssl();
  std::string folder = certificateFolder(commandLine);
  std::string authorityFolder =
      commandLine.caFolder.empty() ? folder : commandLine.caFolder;
  try {
    if (folder.empty()) {
      throw std::runtime_error(
          "The system does not say where the data "
          "folder is: name it with --data-folder");
    }
    std::vector<std::string> names = tillNames(commandLine.names);
    Authority authority = authorityIn(authorityFolder);
    CertifiedKey till = makeTillCertificate(authority.issuer, names);
    std::string certificate = platform::joinPath(folder, kTillCertificateFile);
    std::string key = platform::joinPath(folder, kTillKeyFile);
    writeWhole(key, till.keyPem, tillKeyReaders());
    writeWhole(certificate, till.certificatePem, tillKeyReaders());
    showResult(authority, authorityFolder, certificate, key, names, till);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}

}  // namespace host
