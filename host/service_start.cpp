#include "host/service_start.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "config/xml_reader.h"
#include "host/accept_loop.h"
#include "host/access_warnings.h"
#include "host/listener_bind.h"
#include "host/openssl_setup.h"
#include "host/service.h"
#include "host/service_host.h"
#include "host/service_stop.h"
#include "host/start_line.h"
#include "host/tls_listener.h"
#include "instances/link_runtime.h"
#include "instances/shared_state.h"
#include "platform/broken_pipe.h"
#include "platform/console_line.h"
#include "platform/event.h"
#include "platform/process_limits.h"
#include "platform/socket_address.h"
#include "soap/cross_origin.h"
#include "soap/engine_logs.h"
#include "soap/engine_setup.h"
#include "soap/print_context.h"
#include "soap/socket_number.h"
#include "soapH.h"
#include "watch/watcher.h"

namespace host {
namespace {

// A start-up step's failure, raised as an exception with its full message
// text: the text without a line end, then status 1.
[[noreturn]] void failStartUp(Service& service, const std::exception& failure) {
  platform::writeConsoleErrorText(failure.what());
  // The reader's text names the value only; a line of our own names the
  // setting, so that the administrator knows which one to correct.
  if (auto* unconverted =
          dynamic_cast<const config::UnconvertedSetting*>(&failure)) {
    platform::writeConsoleErrorText("\n" + unconverted->settingLine() + "\n");
  }
  endProcess(service, 1);
}

// What the key journal's opening found that an operator should know.
void reportKeyJournal(const exchange::JournalLoad& loaded) {
  std::string journal =
      std::string("Key journal ") + config::kKeyJournalFileName + ": ";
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

// Once a link has started: its working directory holds every receipt.
void warnOthersMayRead(const instances::DriverInstance& instance) {
  warnIfOthersMayRead(instance.workingDir);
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

}  // namespace

void prepareProcess() {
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
}

void createStopEvent() { instances::stopEvent = &serviceStop(); }

void loadSettings(Service& service, const CommandLine& commandLine) {
  try {
    config::loadConfiguration(commandLine.configFile, service.settings,
                              service.links);
  } catch (const std::exception& failure) {
    failStartUp(service, failure);
  }
}

void openKeyJournal(Service& service) {
  try {
    service.keyJournal.reset(new exchange::KeyJournal(
        config::kKeyJournalFileName, service.settings.keys.retentionSeconds,
        static_cast<std::size_t>(service.settings.keys.maxKeys)));
  } catch (const std::exception& failure) {
    failStartUp(service, failure);
  }
  reportKeyJournal(service.keyJournal->loaded());
}

void startDriverLinks(Service& service) {
  // Serving starts only once every link has started, so that connection
  // threads find each link complete.
  if (!instances::startLinks(service.links, watch::watcherThread,
                             warnOthersMayRead)) {
    endProcess(service, 1);
  }
}

void prepareListener(Service& service) {
  soap& listener = service.listener;
  const config::ListenerSettings& settings = service.settings;
  soap_init(&listener);
  soapbinding::configureListener(&listener, settings.limits);
  soapbinding::configureEngineLogs(&listener, settings.logs);
  service.printing = {&service.links, service.keyJournal.get(),
                      settings.logs.receipts};
  soapbinding::carryPrintContext(&listener, service.printing);
  if (settings.tls.enabled()) {
    warnIfKeyIsReadable(*settings.tls.keyFile);
    try {
      enableTls(&listener, settings.tls);
    } catch (const std::exception& failure) {
      failStartUp(service, failure);
    }
  }
  const config::AccessSettings& access = settings.access;
  if (access.allowedOrigins) {
    soapbinding::restrictToOrigins(&listener, *access.allowedOrigins);
  }
  // Every setting is in place, and the listener has no socket yet.
  service.connectionTemplate = ConnectionTemplate::prepare(listener);
  if (service.connectionTemplate == nullptr) {
    reportNoContextMemory();
    endProcess(service, 1);
  }
}

void openListener(Service& service) {
  soap& listener = service.listener;
  const config::ListenerSettings& settings = service.settings;
  const config::AccessSettings& access = settings.access;
  // No address binds every interface.
  const char* address =
      access.serverAddress.empty() ? nullptr : access.serverAddress.c_str();
  bool stopped = false;
  SOAP_SOCKET master =
      bindListener(service, address, settings.serverPort, &stopped);
  // Nothing was served yet, so nothing is left to wait for.
  if (stopped) {
    platform::writeConsoleErrorText("Stopped\n");
    endProcess(service, 0);
  }
  if (!soap_valid_socket(master)) {
    soapbinding::trace(&listener, "Could not bind to host");
    // The console is where a user looks first to see why the service ended.
    reportFault(listener);
    // The engine's report names neither the address nor the port, and on
    // Windows its reason may be empty.
    platform::writeConsoleErrorText(
        listenFailureLine(address == nullptr ? "0.0.0.0" : address,
                          settings.serverPort, listener.errnum) +
        "\n");
    endProcess(service, 1);
  }
  makeStoppable(service);
  writeStartLine(master, settings.tls.enabled(), access.allowedOrigins);
  platform::writeConsoleErrorText("Socket connection successful " +
                                  soapbinding::socketNumber(master) + "\n");
  service.observer.serving();
}

}  // namespace host
