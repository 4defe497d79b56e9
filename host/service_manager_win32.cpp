#include "host/service_host.h"
#include "host/service_manager.h"

namespace host {

void runUnderServiceManager() {
  static RunObserver console;
  runService(console);
}

}  // namespace host
