// The running service's state, held in one place: its settings, its driver
// links, its key journal, what its print calls work with, the listener with
// the template of every connection's context, the caps on open connections
// and the count of the connections being served. runService() builds it on
// the main thread, step by step, before it accepts connections; from then on
// connection threads read what the hand-over and the listener's contexts
// point to in it. It is never destroyed: connection threads may still use it
// when the process ends.
#ifndef HOST_SERVICE_H_
#define HOST_SERVICE_H_

#include <memory>

#include "config/config_loader.h"
#include "exchange/key_journal.h"
#include "exchange/print.h"
#include "host/connection.h"
#include "host/connection_caps.h"
#include "instances/instance_table.h"
#include "stdsoap2.h"

namespace host {

class RunObserver;

struct Service {
  explicit Service(RunObserver& observer) : observer(observer) {}
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Told of the service's states.
  RunObserver& observer;
  // As the configuration sets them; loaded first, then only read. Every
  // connection's hooks read its access settings.
  config::ListenerSettings settings;
  // Every configured driver link, by COM port.
  instances::InstanceTable links;
  // Opened once the settings are loaded.
  std::unique_ptr<exchange::KeyJournal> keyJournal;
  // Given to every print call through the listener's contexts.
  exchange::PrintContext printing;
  // Its settings and hooks are applied before the bind; watcher and
  // connection threads never see it.
  soap listener;
  // Prepared from the listener once every setting is in place, before the
  // listener has a socket.
  std::unique_ptr<ConnectionTemplate> connectionTemplate;
  // Made once the listener is bound; connection threads give their places
  // back until the process ends.
  std::unique_ptr<ConnectionCaps> caps;
  // Counted by the hand-over and the connection threads, waited on by the
  // stop.
  ServedConnections served;
  // Where accepted connections go; fixed before the first accept.
  HandOver handOver{};
};

// Every way out ends here: stops the links' watchers, gives the console its
// last lines, tells the observer and ends the process with `status`, without
// the static clean-up that would release state that connection threads may
// still use. REQUIRES: main thread, or the thread that serves.
[[noreturn]] void endProcess(Service& service, int status);

// The engine's report of the listener's last failure, on standard error.
void reportFault(soap& listener);

}  // namespace host

#endif  // HOST_SERVICE_H_
