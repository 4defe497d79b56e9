// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include "host/trust_authority_win32.h"

#include <vector>

#include "platform/regular_file.h"

namespace host {
namespace {

// The DER bytes of the first certificate in a PEM text; empty when it holds
// none.
std::vector<BYTE> derOf(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                            CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

}  // namespace

bool trustAuthority(const std::string& path) {
  platform::RegularFile file;
  std::string pem;
  if (!file.openForReading(path) || !file.readAll(&pem)) return false;
  std::vector<BYTE> der = derOf(pem);
  if (der.empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0,
                                   CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
  if (store == nullptr) return false;
  BOOL added = CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  DWORD error = GetLastError();
  CertCloseStore(store, 0);
  SetLastError(error);
  return added != FALSE;
}

}  // namespace host
