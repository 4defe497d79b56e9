#include "host/service_host.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "config/config_loader.h"
#include "exchange/key_journal.h"
#include "exchange/print.h"
#include "host/access_warnings.h"
#include "host/connection.h"
#include "host/connection_caps.h"
#include "host/openssl_setup.h"
#include "host/start_line.h"
#include "host/tls_listener.h"
#include "instances/link_runtime.h"
#include "instances/shared_state.h"
#include "platform/address_changes.h"
#include "platform/broken_pipe.h"
#include "platform/console_line.h"
#include "platform/error.h"
#include "platform/event.h"
#include "platform/process_limits.h"
#include "platform/socket_address.h"
#include "platform/stoppable_accept.h"
#include "soap/cross_origin.h"
#include "soap/engine_logs.h"
#include "soap/engine_setup.h"
#include "soap/socket_number.h"
#include "soapH.h"
#include "watch/watcher.h"

namespace host {

using instances::instanceTable;
using instances::stopEvent;

namespace {

constexpr int kListenBacklog = 100;
// How long accepting rests after the process or the system ran out of
// descriptors or memory for a new connection.
constexpr std::chrono::milliseconds kExhaustionPause(100);

// How long the end of the process waits for the console to take its last
// lines; a console that nobody reads must not keep the process alive.
constexpr uint32_t kFinalConsoleMs = 2000;
// Told of the service's states; set once, before anything can fail.
RunObserver* runObserver = nullptr;
// How long an orderly stop waits at most for the connections in progress;
// set from the configuration at start-up, before any stop is carried out.
std::chrono::milliseconds stopGrace(0);

// Every way out ends here. The links' watchers stop first, so that none is
// still at work while the process ends. Connection threads may still run, so
// the process ends without the static clean-up that would release the shared
// state under them.
[[noreturn]] void endProcess(int status) {
  instances::stopLinks(instanceTable);
  platform::flushConsole(kFinalConsoleMs);
  if (runObserver != nullptr) runObserver->ending(status);
  std::_Exit(status);
}

// The engine's report of the listener's failure, on standard error.
void reportFault(soap& listener) {
  char report[4096];
  soap_sprint_fault(&listener, report, sizeof report);
  platform::writeConsoleErrorText(report);
}

// Created on first use, by the main thread or by the first stop request,
// whichever comes first, and never destroyed: a stop may be asked for at
// any moment of the process's life.
platform::StoppableAccept& acceptStop() {
  static auto* stop = new platform::StoppableAccept();
  return *stop;
}

// The engine's accept, through the wait that a stop request ends.
SOAP_SOCKET acceptUnlessStopped(soap*, SOAP_SOCKET, sockaddr* address,
                                int* length) {
  return static_cast<SOAP_SOCKET>(acceptStop().accept(address, length));
}

// Makes the listener's accepts end when a stop is asked for.
void makeStoppable(soap& listener) {
  int error = 0;
  if (!acceptStop().watch(
          static_cast<platform::StoppableAccept::Socket>(listener.master),
          &error)) {
    platform::writeConsoleErrorText("Unable to wait for connections. Error=" +
                                    std::to_string(error) + "\n");
    endProcess(1);
  }
  listener.faccept = acceptUnlessStopped;
}

// Why the accept loop was left for the shutdown.
enum class AcceptEnd { kStopped, kTimedOut, kNoContext };

// The caps of the running service, once it has them, so that a stop request
// also ends a wait for room.
std::atomic<ConnectionCaps*> activeCaps{nullptr};

// Ends the accept loop's waits, for a connection and for room under the
// caps, for good. Thread-safe.
void endAcceptWaits() {
  acceptStop().stop();
  if (ConnectionCaps* caps = activeCaps.load()) caps->stopWaiting();
}

AcceptEnd noContextMemory() {
  platform::writeConsoleErrorText(
      "Out of memory for a connection's context. Terminating...\n");
  return AcceptEnd::kNoContext;
}

AcceptEnd acceptConnections(soap& listener, const HandOver& handOver,
                            ConnectionCaps& caps) {
  bool exhausted = false;
  for (;;) {
    caps.waitForRoom();
    SOAP_SOCKET socket = soap_accept(&listener);
    if (!soap_valid_socket(socket)) {
      if (contextsExhausted()) return noContextMemory();
      if (acceptStop().stopped()) return AcceptEnd::kStopped;
      if (listener.errnum == 0) {
        platform::writeConsoleErrorText("server timed out\n");
        return AcceptEnd::kTimedOut;
      }
      // A client that reset its connection before it was accepted has only
      // given up on its own request.
      if (platform::isAbandonedConnection(listener.errnum)) continue;
      if (!platform::isResourceExhaustion(listener.errnum)) {
        reportFault(listener);
        endProcess(1);
      }
      // Out of descriptors or memory, the fault is reported once for the
      // whole spell. Connections that end give their descriptors back, and
      // the listen backlog holds new ones meanwhile; so accepting rests for
      // a moment, blocked rather than trying again at once, which would
      // spin on the same failure, and then goes on.
      if (!exhausted) reportFault(listener);
      exhausted = true;
      std::this_thread::sleep_for(kExhaustionPause);
      continue;
    }
    exhausted = false;
    if (!caps.admit(&listener)) continue;
    if (!handOverConnection(&listener, handOver)) return noContextMemory();
  }
}

// Binds the listener. A configured address that is not this machine's may
// only not be up yet: for as long as the manager's addressWait() allows, the
// bind is tried again each time the machine's addresses change.
SOAP_SOCKET bindListener(soap& listener, const char* address, int port) {
  std::chrono::milliseconds wait = runObserver->addressWait();
  std::unique_ptr<platform::AddressChanges> changes;
  int error = 0;
  // Followed before the first try, so that no change between a failed try
  // and the wait goes unseen. Without it a failure is final.
  if (address != nullptr && wait.count() > 0) {
    changes = platform::AddressChanges::follow(&error);
  }
  auto deadline = std::chrono::steady_clock::now() + wait;
  bool said = false;
  for (;;) {
    SOAP_SOCKET master = soap_bind(&listener, address, port, kListenBacklog);
    if (soap_valid_socket(master) || changes == nullptr ||
        !platform::isAddressNotAvailable(listener.errnum)) {
      return master;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return master;
    if (!said) {
      std::fprintf(stderr,
                   "Address %s is not this machine's yet; waiting up to %lld "
                   "ms for it\n",
                   address, static_cast<long long>(wait.count()));
      said = true;
    }
    if (changes->waitForChange(static_cast<uint32_t>(left.count())).outcome ==
        platform::WaitOutcome::kFailed) {
      return master;
    }
  }
}

constexpr char kKeyJournalFile[] = "Varnolt.keys";

// What the key journal's opening found that an operator should know.
void reportKeyJournal(const exchange::JournalLoad& loaded) {
  std::string journal = std::string("Key journal ") + kKeyJournalFile + ": ";
  if (loaded.ignoredBytes > 0) {
    platform::writeConsoleLine(journal + std::to_string(loaded.ignoredBytes) +
                               " bytes after the last whole record ignored");
  }
  if (loaded.damagedRecords > 0) {
    platform::writeConsoleLine(
        journal + std::to_string(loaded.damagedRecords) +
        " damaged records skipped, " + std::to_string(loaded.keys) +
        " keys recovered; a key a damaged record named answers that the "
        "receipt may have printed");
  }
  if (loaded.interrupted > 0) {
    platform::writeConsoleLine(
        journal + std::to_string(loaded.interrupted) +
        " prints were cut short by the service's end; their keys answer that "
        "the receipt may have printed");
  }
  if (!loaded.writable) {
    platform::writeConsoleLine(journal +
                               "cannot be written in the data folder; keyed "
                               "prints are refused until it can, prints "
                               "without a key go on");
  }
}

// After a stop request, with the listener closed: no new exchange begins, so
// the connections in progress end within their calls' own time-outs; a call
// that waits for its driver without a limit is given the grace at most.
void awaitCallsInProgress() {
  runObserver->stopping(stopGrace);
  platform::writeConsoleErrorText(
      "Stopping: no new connections; waiting up to " +
      std::to_string(stopGrace.count()) + " ms for the calls in progress\n");
  int unfinished = awaitConnectionsServed(stopGrace);
  if (unfinished > 0) {
    platform::writeConsoleErrorText("Stopping: " + std::to_string(unfinished) +
                                    " connections still in progress after " +
                                    std::to_string(stopGrace.count()) +
                                    " ms\n");
  }
}

// Descriptors kept for what is not a connection: the standard streams, the
// listener, the logs and their rotation, and a few for each link's directory
// and change notifications.
constexpr long kReservedDescriptors = 16;
constexpr long kDescriptorsPerLink = 4;

// The connections the process's descriptors have room for: each holds its
// socket and, while its print call runs, one exchange file at a time.
std::size_t connectionRoom(std::size_t links) {
  long limit = platform::openFileLimit();
  if (limit == 0) return std::numeric_limits<std::size_t>::max();
  long spare = limit - kReservedDescriptors -
               kDescriptorsPerLink * static_cast<long>(links);
  return spare < 2 ? 1 : static_cast<std::size_t>(spare / 2);
}

// Tells on the console how the service is exposed, with the address and
// port the system bound: a configured port of 0 lets it choose one.
void writeStartLine(SOAP_SOCKET master, bool tls,
                    const std::optional<origin::OriginList>& allowedOrigins) {
  int error = 0;
  std::optional<platform::SocketAddress> bound =
      platform::localAddress(static_cast<std::uintptr_t>(master), &error);
  if (!bound) {
    // The listener works all the same; only the line cannot say where.
    platform::writeConsoleErrorText(
        "Unable to read the listening address. Error=" + std::to_string(error) +
        "\n");
    return;
  }
  platform::writeConsoleLine(
      startLine(bound->host, bound->port, tls,
                allowedOrigins ? &*allowedOrigins : nullptr));
}

// Once a link has started: its working directory holds every receipt.
void warnOthersMayRead(const instances::DriverInstance& instance) {
  warnIfOthersMayRead(instance.workingDir);
}

// A start-up step's failure, raised as an exception with its full message
// text: the text without a line end, then status 1.
[[noreturn]] void failStartUp(const std::exception& failure) {
  platform::writeConsoleErrorText(failure.what());
  endProcess(1);
}

}  // namespace

void runService(const CommandLine& commandLine, RunObserver& observer) {
  runObserver = &observer;
  initialiseOpenssl();
  platform::keepConsoleSelectionFromBlocking();
  // A console whose reader has gone must not end the service: its lines are
  // then dropped (a failed console write is ignored where it is made).
  platform::ignoreBrokenPipes();
  // Every connection holds a descriptor; a low soft limit would leave fewer
  // connections served at once, the others waiting while accepting pauses.
  // When the limit cannot be raised the service runs with it all the same.
  int limitError = 0;
  (void)platform::raiseOpenFileLimit(&limitError);

  stopEvent = new platform::Event();
  // Its access settings are read by every connection's hooks, so it lives as
  // long as the process.
  static config::ListenerSettings settings;
  try {
    config::loadConfiguration(commandLine.configFile, settings, instanceTable);
  } catch (const std::exception& failure) {
    failStartUp(failure);
  }
  try {
    exchange::KeyLimits limits;
    limits.retentionSeconds = settings.keys.retentionSeconds;
    limits.maxKeys = static_cast<std::size_t>(settings.keys.maxKeys);
    exchange::keyJournal = new exchange::KeyJournal(kKeyJournalFile, limits);
  } catch (const std::exception& failure) {
    failStartUp(failure);
  }
  reportKeyJournal(exchange::keyJournal->loaded());
  stopGrace = std::chrono::milliseconds(settings.stopGracePeriod);
  // Serving starts only once every link has started, so that connection
  // threads find each link complete.
  if (!instances::startLinks(instanceTable, watch::watcherThread,
                             warnOthersMayRead)) {
    endProcess(1);
  }

  // Lives until the process ends; watcher and connection threads never see
  // it.
  static soap listener;
  soap_init(&listener);
  const config::ClientLimits& limits = settings.limits;
  soapbinding::configureListener(
      &listener, {std::chrono::milliseconds(limits.requestTimeout),
                  std::chrono::milliseconds(limits.handshakeTimeout)});
  soapbinding::configureEngineLogs(settings.logs);
  exchange::showReceiptsOnConsole(settings.logs.receipts);
  if (settings.tls.enabled()) {
    warnIfKeyIsReadable(*settings.tls.keyFile);
    try {
      enableTls(&listener, settings.tls);
    } catch (const std::exception& failure) {
      failStartUp(failure);
    }
  }
  const config::AccessSettings& access = settings.access;
  if (access.allowedOrigins) {
    soapbinding::restrictToOrigins(&listener, *access.allowedOrigins);
  }
  // Every setting is in place, and the listener has no socket yet.
  static std::unique_ptr<ConnectionTemplate> connectionTemplate =
      ConnectionTemplate::prepare(listener);
  if (connectionTemplate == nullptr) {
    noContextMemory();
    endProcess(1);
  }
  // No address binds every interface.
  const char* address =
      access.serverAddress.empty() ? nullptr : access.serverAddress.c_str();
  SOAP_SOCKET master = bindListener(listener, address, settings.serverPort);
  if (!soap_valid_socket(master)) {
    soapbinding::trace(&listener, "Could not bind to host");
    // The console is where a user looks first to see why the service ended.
    reportFault(listener);
    endProcess(1);
  }
  makeStoppable(listener);
  writeStartLine(master, settings.tls.enabled(), access.allowedOrigins);
  platform::writeConsoleErrorText("Socket connection successful " +
                                  soapbinding::socketNumber(master) + "\n");
  observer.serving();

  // Connection threads give their places back until the process ends.
  static ConnectionCaps caps(
      static_cast<std::size_t>(limits.maxConnections),
      static_cast<std::size_t>(limits.maxConnectionsPerAddress),
      connectionRoom(instanceTable.count()));
  activeCaps.store(&caps);
  if (acceptStop().stopped()) caps.stopWaiting();
  // A connection thread that finds no memory for its context ends the
  // accept loop's waits; the loop then finds contextsExhausted().
  static const HandOver handOver{connectionTemplate.get(), serveConnection,
                                 &caps, endAcceptWaits};
  AcceptEnd end = acceptConnections(listener, handOver, caps);
  // Closing the listener first refuses new connections while those in
  // progress end.
  soap_done(&listener);
  if (end != AcceptEnd::kNoContext && acceptStop().stopped()) {
    awaitCallsInProgress();
    platform::writeConsoleErrorText("Stopped\n");
  }
  // At once, while connection threads may still run: they must neither find
  // shared state released by static clean-up nor outlive it. A service that
  // can serve no more connections has failed, so that a supervisor such as
  // systemd's Restart=on-failure starts it again.
  endProcess(end == AcceptEnd::kNoContext ? 1 : 0);
}

void requestStop() {
  instances::exchangesClosed.store(true);
  endAcceptWaits();
}

}  // namespace host
