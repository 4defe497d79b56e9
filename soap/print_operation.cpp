// The generated service's one operation, handed to the driver exchange.
#include "exchange/print.h"
#include "soap/caller_presence.h"
#include "soap/idempotency_key.h"
#include "soap/narrow_text.h"
#include "soap/print_context.h"
#include "soapVarnoltService.h"

namespace {

constexpr int kBadRequest = 400;
constexpr int kConflict = 409;
constexpr int kUnprocessable = 422;
constexpr int kUnavailable = 503;

int refuse(VarnoltService* service, int status, const std::string& text) {
  return soap_set_sender_error(service, soap_strdup(service, text.c_str()),
                               nullptr, status);
}

// `text` as the reply's result, in the context's memory.
char* replyText(VarnoltService* service, const std::string& text) {
  return soap_strdup(service, soapbinding::xmlCarriableText(text).c_str());
}

std::string quoted(const std::string& key) {
  return "Idempotency-Key \"" + key + "\" ";
}

// Puts ReceiptHandedOver into the reply's SOAP Header, which the reply has
// from then on even when the request had none. Without memory for it the
// reply goes without: its client then knows as little as before, but gets
// the result.
void tellReceiptHandedOver(VarnoltService* service, bool handedOver) {
  bool* told = soap_new_bool(service);
  if (told == nullptr) return;
  *told = handedOver;
  if (service->header == nullptr) {
    service->header = soap_new_SOAP_ENV__Header(service);
    if (service->header == nullptr) return;
  }
  service->header->ns__ReceiptHandedOver = told;
}

}  // namespace

int VarnoltService::print(char* ticket, int printer, char*& result) {
  soapbinding::CallerPresence caller(this);
  auto callerGone = [&caller] { return caller.gone(); };
  const char* element =
      header != nullptr ? header->ns__IdempotencyKey : nullptr;
  // The reply's SOAP Header is the request's; the key is not sent back, nor
  // is anything else a client put there.
  if (header != nullptr) {
    header->ns__IdempotencyKey = nullptr;
    header->ns__ReceiptHandedOver = nullptr;
  }
  soapbinding::RequestKey key = soapbinding::requestKey(this, element);
  using Kind = soapbinding::RequestKey::Kind;
  if (key.kind == Kind::kMalformed) return refuse(this, kBadRequest, key.text);
  const exchange::PrintContext& printing = soapbinding::printContextOf(this);
  if (key.kind == Kind::kNone) {
    result =
        replyText(this, exchange::print(printing, ticket, printer, callerGone));
    return SOAP_OK;
  }
  exchange::KeyedPrint printed =
      exchange::printOnce(printing, key.text, ticket, printer, callerGone);
  using Outcome = exchange::KeyedPrint::Outcome;
  switch (printed.outcome) {
    case Outcome::kResult:
      break;
    case Outcome::kRunning:
      return refuse(this, kConflict,
                    quoted(key.text) +
                        "belongs to a print that still runs; try again later "
                        "for its result");
    case Outcome::kOtherRequest:
      return refuse(this, kUnprocessable,
                    quoted(key.text) +
                        "was first sent with another ticket or printer; "
                        "nothing printed");
    case Outcome::kNotRecorded:
      return refuse(this, kUnavailable,
                    quoted(key.text) +
                        "cannot be recorded in the key journal; nothing "
                        "printed");
    case Outcome::kJournalFull:
      return refuse(this, kUnavailable,
                    quoted(key.text) +
                        "cannot be kept: the key store is full; nothing "
                        "printed");
  }
  // Only a keyed call says whether its receipt was handed over: a call
  // without a key keeps the reply it has always had, and a key's result
  // sent again from the journal does not say (KeyedPrint).
  if (printed.receiptHandedOver) {
    tellReceiptHandedOver(this, *printed.receiptHandedOver);
  }
  result = replyText(this, printed.result);
  return SOAP_OK;
}
