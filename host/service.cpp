#include "host/service.h"

#include <cstdint>
#include <cstdlib>

#include "host/service_host.h"
#include "instances/link_runtime.h"
#include "platform/console_line.h"

namespace host {
namespace {

// How long the end of the process waits for the console to take its last
// lines; a console that nobody reads must not keep the process alive.
constexpr uint32_t kFinalConsoleMs = 2000;

}  // namespace

// The links' watchers stop first, so that none is still at work while the
// process ends. Connection threads may still run, so the process ends
// without the static clean-up that would release the shared state under
// them.
void endProcess(Service& service, int status) {
  instances::stopLinks(service.links);
  platform::flushConsole(kFinalConsoleMs);
  service.observer.ending(status);
  std::_Exit(status);
}

void reportFault(soap& listener) {
  char report[4096];
  soap_sprint_fault(&listener, report, sizeof report);
  platform::writeConsoleErrorText(report);
}

}  // namespace host
