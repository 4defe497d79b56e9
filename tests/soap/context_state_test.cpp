#include "soap/context_state.h"

#include <gtest/gtest.h>

#include <string>

#include "stdsoap2.h"

namespace soapbinding {
namespace {

// A feature whose state has a part set on the listener and a part of the
// connection in progress.
struct ConnectionState {
  static constexpr char kPluginId[] = "test-connection";
  int setOnListener = 0;
  std::string ofConnection;

  ConnectionState copied() const {
    ConnectionState copy;
    copy.setOnListener = setOnListener;
    return copy;
  }
};

struct OtherFeatureState {
  static constexpr char kPluginId[] = "test-other-feature";
  int value = 0;

  OtherFeatureState copied() const { return *this; }
};

// Each test's listener is initialised by its constructor and ended, with
// the states attached to it, by its destructor.
TEST(ContextStateTest, AttachingAgainGivesTheSameState) {
  soap listener;
  ConnectionState* attached = attachState<ConnectionState>(&listener);
  ASSERT_NE(attached, nullptr);
  attached->setOnListener = 7;

  EXPECT_EQ(attachState<ConnectionState>(&listener), attached);
  EXPECT_EQ(&stateOf<ConnectionState>(&listener), attached);
  EXPECT_EQ(attached->setOnListener, 7);
}

// A connection's context is a copy of a copy of the listener: each starts
// from what the listener set, with nothing of the connection it came from.
TEST(ContextStateTest, CopiesStartFromWhatTheListenerSet) {
  soap listener;
  ConnectionState* onListener = attachState<ConnectionState>(&listener);
  ASSERT_NE(onListener, nullptr);
  onListener->setOnListener = 7;
  onListener->ofConnection = "listener";

  soap* copy = soap_copy(&listener);
  ASSERT_NE(copy, nullptr);
  ConnectionState& onCopy = stateOf<ConnectionState>(copy);
  EXPECT_NE(&onCopy, onListener);
  EXPECT_EQ(onCopy.setOnListener, 7);
  EXPECT_EQ(onCopy.ofConnection, "");
  onCopy.ofConnection = "copy";

  soap* copyOfCopy = soap_copy(copy);
  ASSERT_NE(copyOfCopy, nullptr);
  EXPECT_EQ(stateOf<ConnectionState>(copyOfCopy).setOnListener, 7);
  EXPECT_EQ(stateOf<ConnectionState>(copyOfCopy).ofConnection, "");
  EXPECT_EQ(onListener->ofConnection, "listener");

  soap_free(copyOfCopy);
  soap_free(copy);
}

TEST(ContextStateTest, EachFeatureHasAStateOfItsOwn) {
  soap listener;
  ConnectionState* connection = attachState<ConnectionState>(&listener);
  OtherFeatureState* other = attachState<OtherFeatureState>(&listener);
  ASSERT_NE(connection, nullptr);
  ASSERT_NE(other, nullptr);
  connection->setOnListener = 1;
  other->value = 2;

  soap* copy = soap_copy(&listener);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(stateOf<ConnectionState>(copy).setOnListener, 1);
  EXPECT_EQ(stateOf<OtherFeatureState>(copy).value, 2);
  soap_free(copy);
}

}  // namespace
}  // namespace soapbinding
