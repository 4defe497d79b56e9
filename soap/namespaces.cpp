// The engine's default namespace table, which every context starts with.
#include "soapH.h"
#include "Varnolt.nsmap"
