// The service's SOAP contract, read by soapcpp2 at build time: the operations
// print and status, in RPC style with SOAP encoding, served by class
// VarnoltService.
// The "//gsoap" lines are directives for soapcpp2 and must stay as written.
// clang-format off

//gsoap ns service name: Varnolt
//gsoap ns service style: rpc
//gsoap ns service encoding: encoded
//gsoap ns service namespace: urn:Varnolt
//gsoap ns service location: http://127.0.0.1:8080/
//gsoap ns schema namespace: urn:Varnolt

// The operation's parameters keep their schema types, xsd:string and xsd:int,
// but their readers and writer are our own (contract_types.cpp): clients may
// put the parameters in any namespace, and the result is written with every
// line end escaped.
extern typedef char *xsd__string;
extern typedef int xsd__int;

int ns__print(xsd__string ticket, xsd__int printer, xsd__string &result);

// One configured printer as status reports it (soap/status_operation.cpp).
// A member left null is not written.
struct ns__PrinterStatus {
  xsd__int comPort;
  // "ready", "printing", "owesReply" or "directoryGone".
  xsd__string state;
  // Calls waiting behind the one that holds the printer's turn.
  xsd__int waiting;
  // While the driver owes the reply to an earlier receipt: since when (UTC,
  // ISO 8601) and the reply files awaited, separated by a space.
  xsd__string owedSince;
  xsd__string awaitedFiles;
  // When the driver last announced a reply, or null when it has not since
  // the service started.
  xsd__string lastAnswer;
};

// Every configured printer, in COM port order.
struct ns__PrinterList {
  int __sizeprinter;
  struct ns__PrinterStatus *printer;
};

// The reply of status: the service's version and its printers.
struct ns__statusResponse {
  xsd__string version;
  struct ns__PrinterList printers;
};

int ns__status(struct ns__statusResponse &response);

// The optional SOAP Header of a request. IdempotencyKey, in the service's
// namespace, carries the key of a print for clients that cannot send the
// Idempotency-Key HTTP header (soap/idempotency_key.h).
// On a keyed print's reply, ReceiptHandedOver says whether the driver got
// the call's request files (soap/print_operation.cpp).
struct SOAP_ENV__Header {
  char *ns__IdempotencyKey;
  bool *ns__ReceiptHandedOver;
};
