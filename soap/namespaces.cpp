// The engine's default namespace table, which every context starts with.
// The table needs the engine's declarations first.
// clang-format off
#include "soapH.h"
#include "Varnolt.nsmap"
// clang-format on
