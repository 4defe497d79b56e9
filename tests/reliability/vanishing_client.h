// Clients that go away before their reply, in each of the ways a real one
// does, for the abusive-client test and the stress command.
#ifndef TESTS_RELIABILITY_VANISHING_CLIENT_H_
#define TESTS_RELIABILITY_VANISHING_CLIENT_H_

#include <string>

namespace testing_support {

struct Vanishing {
  const char* what;
  bool half;   // sends only the first half of the request
  bool reset;  // leaves with a reset instead of an orderly end
};

// Half a request or all of it, each left with an orderly end or a reset.
extern const Vanishing kVanishings[4];

// Connects to 127.0.0.1:`port`, sends `request` or its half as `how` says
// and goes away at once. Returns false when the connection or the send
// fails.
bool vanish(int port, const std::string& request, const Vanishing& how);

}  // namespace testing_support

#endif  // TESTS_RELIABILITY_VANISHING_CLIENT_H_
