#include "host/make_certificate.h"
#include "host/service_sid.h"
#include "host/windows_service_win32.h"

namespace host {

std::string certificateFolder(const CommandLine& commandLine) {
  return serviceDataFolder(commandLine);
}

platform::PrivateReaders tillKeyReaders() { return {serviceSid(kServiceName)}; }

}  // namespace host
