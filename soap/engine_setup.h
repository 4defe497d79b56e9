// The service's settings and hooks on the SOAP engine. They are installed on
// the listener context once, and every context copied from it inherits them.
// engine_setup.cpp installs every hook, in the order of the chains that
// their calls make.
#ifndef SOAP_ENGINE_SETUP_H_
#define SOAP_ENGINE_SETUP_H_

struct soap;

namespace config {
struct ClientLimits;
}  // namespace config

namespace soapbinding {

// Applies the listener settings (time-outs, keep-alive limit, the listening
// socket's option, the times a client has of `limits`) and installs the
// service's engine hooks. Aborts the process when the engine has no memory for
// the hooks' state. REQUIRES: soap_init() has run on `listener`; main thread,
// before the bind.
void configureListener(soap* listener, const config::ClientLimits& limits);

}  // namespace soapbinding

#endif  // SOAP_ENGINE_SETUP_H_
