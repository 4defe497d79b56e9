#include "exchange/print.h"

namespace exchange {

std::string print(const char* /*ticket*/, int32_t /*printer*/) { return "OK"; }

}  // namespace exchange
