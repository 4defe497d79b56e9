// The service's SOAP contract, read by soapcpp2 at build time: one operation,
// print, in RPC style with SOAP encoding, served by class VarnoltService.

//gsoap ns service name: Varnolt
//gsoap ns service style: rpc
//gsoap ns service encoding: encoded
//gsoap ns service namespace: urn:Varnolt
//gsoap ns schema namespace: urn:Varnolt

int ns__print(char *ticket, int printer, char *&result);
