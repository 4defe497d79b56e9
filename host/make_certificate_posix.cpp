#include "host/make_certificate.h"

namespace host {

// The service's current directory is its data folder, where a package's
// unit or an administrator starts it.
std::string certificateFolder(const CommandLine& commandLine) {
  return commandLine.dataFolder.empty() ? "." : commandLine.dataFolder;
}

platform::PrivateReaders tillKeyReaders() { return {}; }

}  // namespace host
