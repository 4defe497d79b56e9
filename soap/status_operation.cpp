// The generated service's status operation: the service's version and what
// each printer's link is doing, from the state the service keeps; the
// exchange files are not touched.
#include <string>
#include <vector>

#include "exchange/print.h"
#include "instances/link_status.h"
#include "instances/moment.h"
#include "soap/print_context.h"
#include "soapVarnoltService.h"

namespace {

char* contextText(VarnoltService* service, const std::string& text) {
  return soap_strdup(service, text.c_str());
}

char* momentText(VarnoltService* service, const std::optional<int64_t>& ms) {
  return ms ? contextText(service, instances::utcText(*ms)) : nullptr;
}

std::string spaced(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : " ") + name;
  }
  return joined;
}

}  // namespace

int VarnoltService::status(ns__statusResponse& response) {
  std::vector<instances::LinkStatus> links =
      instances::linkStatuses(*soapbinding::printContextOf(this).links);
  response.version = contextText(this, VARNOLT_VERSION);
  int count = static_cast<int>(links.size());
  ns__PrinterStatus* printers = nullptr;
  if (count > 0) {
    printers = soap_new_ns__PrinterStatus(this, count);
    if (printers == nullptr) return SOAP_EOM;
  }
  for (std::size_t i = 0; i < links.size(); ++i) {
    const instances::LinkStatus& link = links[i];
    ns__PrinterStatus& printer = printers[i];
    printer.comPort = link.comPort;
    printer.state = contextText(this, instances::stateName(link.state));
    printer.waiting = static_cast<int>(link.waiting);
    printer.owedSince = momentText(this, link.owedSinceMs);
    printer.awaitedFiles = link.owedSinceMs
                               ? contextText(this, spaced(link.awaitedFiles))
                               : nullptr;
    printer.lastAnswer = momentText(this, link.lastAnswerMs);
  }
  response.printers.__sizeprinter = count;
  response.printers.printer = printers;
  return SOAP_OK;
}
