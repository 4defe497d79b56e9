#include <gtest/gtest.h>
#include <winsock2.h>

#include <vector>

#include "platform/socket_flags.h"
#include "tests/platform/under_wine.h"

namespace platform {
namespace {

class SocketFlagsWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  }
  void TearDown() override {
    for (SOCKET socket : sockets_) closesocket(socket);
    WSACleanup();
  }

  // A TCP socket closed by TearDown, with `option` set to 1 unless it is 0.
  SOCKET openSocket(int option) {
    SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(socket, INVALID_SOCKET) << WSAGetLastError();
    sockets_.push_back(socket);
    int on = 1;
    if (option != 0) {
      EXPECT_EQ(setsockopt(socket, SOL_SOCKET, option,
                           reinterpret_cast<const char*>(&on), sizeof on),
                0)
          << WSAGetLastError();
    }
    return socket;
  }

  // A listener on a free loopback port, bound as the service binds its own.
  SOCKET listenAsTheService(int option, sockaddr_in* address) {
    SOCKET listener = openSocket(option);
    *address = {};
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(
        bind(listener, reinterpret_cast<sockaddr*>(address), sizeof *address),
        0)
        << WSAGetLastError();
    int length = sizeof *address;
    EXPECT_EQ(
        getsockname(listener, reinterpret_cast<sockaddr*>(address), &length),
        0);
    EXPECT_EQ(listen(listener, 1), 0) << WSAGetLastError();
    return listener;
  }

  // Whether a second socket that asks for address reuse binds `address`.
  bool anotherProgramBinds(const sockaddr_in& address) {
    SOCKET intruder = openSocket(SO_REUSEADDR);
    return bind(intruder, reinterpret_cast<const sockaddr*>(&address),
                sizeof address) == 0;
  }

 private:
  std::vector<SOCKET> sockets_;
};

TEST_F(SocketFlagsWin32Test, ListenerOptionIsExclusiveAddressUse) {
  SOCKET listener = openSocket(listenerBindOption());
  int value = 0;
  int length = sizeof value;
  ASSERT_EQ(getsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                       reinterpret_cast<char*>(&value), &length),
            0)
      << WSAGetLastError();
  EXPECT_EQ(value, 1);
}

TEST_F(SocketFlagsWin32Test, NoOtherSocketBindsTheServicesPort) {
  sockaddr_in address;
  listenAsTheService(listenerBindOption(), &address);
  EXPECT_FALSE(anotherProgramBinds(address));
}

// What the option is for: without it, address reuse lets a second socket
// bind a port in use, so that connections may reach either listener.
TEST_F(SocketFlagsWin32Test, WithoutTheOptionAnotherSocketBindsThePort) {
  sockaddr_in address;
  listenAsTheService(0, &address);
  bool bound = anotherProgramBinds(address);
  if (!bound && testing_support::runningUnderWine()) {
    GTEST_SKIP() << "Wine refuses a second bind to a port in use even with "
                    "SO_REUSEADDR, as Linux does; Windows allows it";
  }
  EXPECT_TRUE(bound);
}

}  // namespace
}  // namespace platform
