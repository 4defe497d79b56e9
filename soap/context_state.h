// The state that one feature of the service's engine hooks keeps on each
// context: the engine functions its hooks wrap, what was set on the listener,
// and what it remembers of the connection or request in progress. Each
// feature's state rides on the engine's plug-in list under a name of its
// own, so every copy of a context gets a state of its own, the engine
// deletes it when the context ends, and no feature sees another's. A state
// is used only by the thread that owns its context.
//
// A state type `State` is default-constructible and declares
//   static constexpr char kPluginId[]  the name of its plug-in, and
//   State copied() const               the state that a context copied from
//                                      one with this state starts with: what
//                                      was set on the listener, and nothing
//                                      of a connection in progress.
#ifndef SOAP_CONTEXT_STATE_H_
#define SOAP_CONTEXT_STATE_H_

#include <cassert>
#include <new>

#include "stdsoap2.h"

namespace soapbinding {
namespace internal {

template <typename State>
void deleteState(soap*, soap_plugin* plugin) {
  delete static_cast<State*>(plugin->data);
}

// The engine reports a copy that fails for want of memory.
template <typename State>
int copyState(soap*, soap_plugin* copy, soap_plugin* original) {
  const auto* originalState = static_cast<const State*>(original->data);
  auto* state = new (std::nothrow) State(originalState->copied());
  if (state == nullptr) return SOAP_EOM;
  copy->data = state;
  return SOAP_OK;
}

template <typename State>
int createState(soap*, soap_plugin* plugin, void*) {
  auto* state = new (std::nothrow) State;
  if (state == nullptr) return SOAP_EOM;
  plugin->id = State::kPluginId;
  plugin->data = state;
  plugin->fcopy = copyState<State>;
  plugin->fdelete = deleteState<State>;
  return SOAP_OK;
}

}  // namespace internal

// The `State` of `context`, attached first when it has none. Returns null
// only when the engine has no memory for it. REQUIRES: soap_init() has run
// on `context`; main thread, on the listener before the first copy is made.
template <typename State>
State* attachState(soap* context) {
  if (soap_lookup_plugin(context, State::kPluginId) == nullptr &&
      soap_register_plugin(context, internal::createState<State>) != SOAP_OK) {
    return nullptr;
  }
  return static_cast<State*>(soap_lookup_plugin(context, State::kPluginId));
}

// The `State` of `context`. REQUIRES: attachState<State>() ran on `context`
// or on the context it was copied from; the thread that owns `context`.
template <typename State>
State& stateOf(soap* context) {
  void* state = soap_lookup_plugin(context, State::kPluginId);
  assert(state != nullptr);
  return *static_cast<State*>(state);
}

}  // namespace soapbinding

#endif  // SOAP_CONTEXT_STATE_H_
