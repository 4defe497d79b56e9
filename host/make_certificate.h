// `Varnolt --make-certificate`: a till's certificate for HTTPS, signed by the
// shop's own certificate authority, written where the service reads it,
// with the configuration lines that name it and how each device comes to
// trust the authority. Main thread, in place of serving.
#ifndef HOST_MAKE_CERTIFICATE_H_
#define HOST_MAKE_CERTIFICATE_H_

#include <string>

#include "host/command_line.h"
#include "platform/private_file.h"

namespace host {

// The authority's and the till's files.
constexpr char kAuthorityCertificateFile[] = "shop-ca.pem";
constexpr char kAuthorityKeyFile[] = "shop-ca.key";
constexpr char kTillCertificateFile[] = "till.pem";
constexpr char kTillKeyFile[] = "till.key";

// Makes till.pem and till.key in the certificate folder
// (certificateFolder()) for the names of `commandLine` (tillNames()),
// signed by the authority in the folder that --ca-folder names, or else in
// the certificate folder: the one found there (shop-ca.pem with
// shop-ca.key), or a new one written there. The keys are private files
// (private_file.h): the till's readable by the service's account, the
// authority's by administrators only. Writes what it did, the configuration
// lines and how to trust the authority on standard output. Returns 0, or 1
// with the reason on standard error and no till file changed.
int makeCertificate(const CommandLine& commandLine);

// Where --make-certificate writes the till's files: the data folder that
// `commandLine` names, or else the service's own (on Windows ProgramData's
// Varnolt folder, on POSIX the current directory). Empty when the system
// does not say where that is. One file per system implements it.
std::string certificateFolder(const CommandLine& commandLine);

// Who besides the administrators may read the till's key: on Windows the
// service's own account, NT SERVICE\Varnolt (LocalSystem, which it runs as
// by default, is an administrator); elsewhere its owner, who runs the
// command, alone. One file per system implements it.
platform::PrivateReaders tillKeyReaders();

}  // namespace host

#endif  // HOST_MAKE_CERTIFICATE_H_
