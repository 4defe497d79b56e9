#include "soap/hook_state.h"

#include <cassert>
#include <new>

#include "stdsoap2.h"

namespace soapbinding {
namespace {

const char kPluginId[] = "Varnolt-hooks";

void deleteState(soap*, soap_plugin* plugin) {
  delete static_cast<HookState*>(plugin->data);
}

// A copied context keeps the engine functions, the allowed origins and what
// a client may take, and starts with no request in progress.
int copyState(soap*, soap_plugin* copy, soap_plugin* original) {
  const auto* originalState = static_cast<HookState*>(original->data);
  // The engine reports a copy that fails for want of memory.
  auto* state = new (std::nothrow) HookState;
  if (state == nullptr) return SOAP_EOM;
  state->engine = originalState->engine;
  state->allowedOrigins = originalState->allowedOrigins;
  state->limits = originalState->limits;
  copy->data = state;
  return SOAP_OK;
}

int createState(soap*, soap_plugin* plugin, void*) {
  plugin->id = kPluginId;
  plugin->data = new HookState;
  plugin->fcopy = copyState;
  plugin->fdelete = deleteState;
  return SOAP_OK;
}

}  // namespace

HookState* attachHookState(soap* context) {
  if (soap_lookup_plugin(context, kPluginId) == nullptr &&
      soap_register_plugin(context, createState) != SOAP_OK) {
    return nullptr;
  }
  return static_cast<HookState*>(soap_lookup_plugin(context, kPluginId));
}

HookState& hookState(soap* context) {
  void* state = soap_lookup_plugin(context, kPluginId);
  assert(state != nullptr);
  return *static_cast<HookState*>(state);
}

}  // namespace soapbinding
