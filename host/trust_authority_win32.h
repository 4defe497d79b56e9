// Makes the machine trust a certificate authority: the shop's, which signs
// the tills' certificates, for the browsers and programs of every user of
// this machine that use Windows' certificate store (Chrome, Edge, .NET,
// curl with Schannel). Main thread, at set-up.
#ifndef HOST_TRUST_AUTHORITY_WIN32_H_
#define HOST_TRUST_AUTHORITY_WIN32_H_

#include <string>

namespace host {

// Adds the PEM certificate in `path` to the local machine's Trusted Root
// Certification Authorities (the machine's "Root" store, as `certutil
// -addstore -f Root` does), replacing the same certificate there. Returns
// true, or false with GetLastError() set: the file cannot be read or holds
// no certificate, or the store refuses (a caller who is no administrator).
// REQUIRES: an administrator or LocalSystem, as the installer runs it.
bool trustAuthority(const std::string& path);

}  // namespace host

#endif  // HOST_TRUST_AUTHORITY_WIN32_H_
