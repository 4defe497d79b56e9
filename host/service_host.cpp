#include "host/service_host.h"

#include "host/accept_loop.h"
#include "host/service.h"
#include "host/service_start.h"
#include "host/service_stop.h"

namespace host {

void runService(const CommandLine& commandLine, RunObserver& observer) {
  prepareProcess();
  // Never freed: the process ends without releasing it, while connection
  // threads may still use it.
  Service& service = *new Service(observer);
  createStopEvent();
  loadSettings(service, commandLine);
  openKeyJournal(service);
  startDriverLinks(service);
  prepareListener(service);
  openListener(service);
  prepareHandOver(service);
  AcceptEnd end = acceptConnections(service);
  shutDown(service, end);
}

}  // namespace host
