// The service's SOAP contract, read by soapcpp2 at build time: one operation,
// print, in RPC style with SOAP encoding, served by class VarnoltService.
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

// The optional SOAP Header of a request. IdempotencyKey, in the service's
// namespace, carries the key of a print for clients that cannot send the
// Idempotency-Key HTTP header (soap/idempotency_key.h).
struct SOAP_ENV__Header {
  char *ns__IdempotencyKey;
};
