// Fuzzes the whole request path of a connection in process. The bytes of one
// input are all that a client sends: the engine reads them through its
// receive hook on a context copied from a listener set up as the service's
// own, and the connection routine serves it, replies going nowhere. Printer 1
// has a working directory, its directory watcher and a driver played on a
// thread of this process, so print calls on it run whole exchanges; other
// printers give their "Bad Com" result. Pages of one web origin may call the
// service, so that Origin headers are judged. Calls with an idempotency key
// are kept in a key journal in the scratch directory, which lives across
// inputs as it does across a service's calls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "config/config_loader.h"
#include "exchange/key_journal.h"
#include "exchange/print.h"
#include "fuzz/scratch_directory.h"
#include "host/connection.h"
#include "instances/instance_table.h"
#include "instances/link_runtime.h"
#include "instances/shared_state.h"
#include "origin/web_origin.h"
#include "platform/event.h"
#include "soap/cross_origin.h"
#include "soap/engine_logs.h"
#include "soap/engine_setup.h"
#include "soap/print_context.h"
#include "soapH.h"
#include "tools/driver_simulator/driver_link.h"
#include "watch/watcher.h"

namespace {

constexpr int32_t kPrinter = 1;
// Long enough never to run out while the driver thread answers.
constexpr int32_t kWaitTimeoutMs = 10000;

struct Input {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
};
Input input;

size_t receiveInput(soap*, char* buffer, size_t length) {
  size_t count = std::min(length, input.size - input.offset);
  std::memcpy(buffer, input.data + input.offset, count);
  input.offset += count;
  return count;
}

int discardOutput(soap*, const char*, size_t) { return SOAP_OK; }

// The input is all there is, so the connection is always fit for a reply.
int alwaysReady(soap*) { return SOAP_OK; }

void fail(const char* what) {
  std::fprintf(stderr, "request_fuzzer: %s\n", what);
  std::abort();
}

// The driver links, the key journal and what print calls work with, which
// the service's host holds: never freed, as in the service, so that the
// watcher and the calls find them until the process ends.
instances::InstanceTable* links;
exchange::PrintContext* printing;
simulator::DriverLink* driver;

// Starts printer 1 as the host does at start-up, with its watcher following
// `workingDir`.
void startPrinter(const std::string& workingDir) {
  links = new instances::InstanceTable;
  links->store(instances::DriverInstance(kPrinter, workingDir, "secret",
                                         kWaitTimeoutMs));
  if (!instances::startLinks(*links, watch::watcherThread, nullptr)) {
    fail("cannot start printer 1");
  }
}

// Stops the watcher of printer 1 as the service's shutdown does. libFuzzer
// ends the process with exit(), whose clean-up removes the scratch directory
// and runs the static clean-up. Removing the reply files left in the working
// directory gives the watcher's worker changes to handle, with lines to
// write; so the watcher must have ended before either happens.
void stopPrinter() { instances::stopLinks(*links); }

// The driver of printer 1, answering every receipt with its echo. It runs
// until the process ends, so nothing it uses is ever freed.
void startDriver(const std::string& workingDir) {
  driver = new simulator::DriverLink({workingDir, kPrinter},
                                     *new simulator::SimulatorOptions,
                                     *new simulator::Journal);
  std::string failure;
  if (!driver->open(&failure)) fail(failure.c_str());
  std::thread([] { driver->serve(); }).detach();
}

soap* listener;
const host::HandOver* handOver;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string workingDir = fuzzing::scratchDirectory() + "/com1";
  std::filesystem::create_directory(workingDir);
  instances::stopEvent = new platform::Event();
  startPrinter(workingDir);
  // Exit handlers run in the reverse order of their registration, so this
  // one runs before the scratch directory's removal, which the first call
  // of scratchDirectory() registered, and before static destruction.
  std::atexit(stopPrinter);
  startDriver(workingDir);
  const config::ListenerSettings settings = config::defaultListenerSettings();
  printing = new exchange::PrintContext{
      links,
      new exchange::KeyJournal(
          fuzzing::scratchDirectory() + "/" + config::kKeyJournalFileName,
          settings.keys.retentionSeconds,
          static_cast<std::size_t>(settings.keys.maxKeys))};

  listener = soap_new();
  // Installed before the service's own set-up, so that hooks of its own
  // that wrap the engine's input and output wrap these.
  listener->frecv = receiveInput;
  listener->fsend = discardOutput;
  listener->fpoll = alwaysReady;
  soapbinding::configureListener(listener, settings.limits);
  soapbinding::configureEngineLogs(listener, settings.logs);
  soapbinding::carryPrintContext(listener, *printing);
  std::string badItem;
  std::string problem;
  static const std::optional<origin::OriginList> allowed =
      origin::OriginList::parse("http://127.0.0.1:8081", &badItem, &problem);
  if (!allowed) fail("the allowed origin does not parse");
  soapbinding::restrictToOrigins(listener, *allowed);
  static const std::unique_ptr<host::ConnectionTemplate> contexts =
      host::ConnectionTemplate::prepare(*listener);
  if (contexts == nullptr) fail("no memory for the connections' template");
  handOver = new host::HandOver{contexts.get(), host::serveConnection,
                                new host::ServedConnections};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = {data, size, 0};
  // The listener has no connection: the input comes through its hooks.
  host::AcceptedConnection connection;
  host::takeAccepted(listener, *handOver, &connection);
  // The engine's diagnostic logs go to the current directory.
  fuzzing::InScratchDirectory inScratch;
  host::serveConnection(connection);
  // The engine's diagnostic logs in the current directory would otherwise
  // grow by every input. The process keeps them open for appending, so they
  // are emptied rather than removed.
  for (const char* log : {"RECV.log", "SENT.log", "TEST.log"}) {
    std::error_code missing;
    std::filesystem::resize_file(log, 0, missing);
  }
  return 0;
}
