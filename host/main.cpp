// Varnolt: a SOAP-over-HTTP front for receipt-printer drivers. It takes no
// arguments; its settings come from Varnolt.exe.config in the current
// directory.
#include "host/service_host.h"

int main() { host::runService(); }
