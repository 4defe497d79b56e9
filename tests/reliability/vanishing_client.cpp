#include "tests/reliability/vanishing_client.h"

#include <exception>

#include "tests/support/loopback.h"

namespace testing_support {

const Vanishing kVanishings[4] = {
    {"half a request, then an orderly end", true, false},
    {"half a request, then a reset", true, true},
    {"the whole request, ended before the reply", false, false},
    {"the whole request, reset before the reply", false, true},
};

bool vanish(int port, const std::string& request, const Vanishing& how) {
  try {
    Connection client(port);
    bool sent =
        client.send(how.half ? request.substr(0, request.size() / 2) : request);
    if (how.reset) client.abort();
    return sent;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace testing_support
