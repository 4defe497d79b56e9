#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testing_support {
namespace {

sockaddr_in loopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Free on every address, as the service binds it: clients of other
  // loopback addresses hold ports that 127.0.0.1 would show free.
  sockaddr_in address = loopbackAddress(0);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("no free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

Connection::Connection(int port, int timeoutSeconds)
    : Connection(port, timeoutSeconds, "") {}

Connection::Connection(int port, int timeoutSeconds,
                       const std::string& fromIpv4)
    : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  timeval timeout{timeoutSeconds, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // The port is chosen at the connect, as for a client of no address of its
  // own: a port taken at the bind would be one that freePort() may hand to
  // a service.
  int late = 1;
  setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
  sockaddr_in source = loopbackAddress(0);
  if (!fromIpv4.empty() &&
      (inet_pton(AF_INET, fromIpv4.c_str(), &source.sin_addr) != 1 ||
       bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)) {
    close(fd_);
    throw std::runtime_error("cannot bind a client to " + fromIpv4);
  }
  sockaddr_in address = loopbackAddress(port);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
      0) {
    close(fd_);
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
}

bool connects(const std::string& ipv4, int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopbackAddress(port);
  if (inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) {
    close(fd);
    throw std::invalid_argument("not an IPv4 address: " + ipv4);
  }
  bool connected =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

Connection::~Connection() {
  if (fd_ >= 0) close(fd_);
}

bool Connection::send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t count =
        ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

std::string Connection::receiveAll(bool* closed) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t count = recv(fd_, chunk, sizeof chunk, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (closed != nullptr) {
        *closed = count == 0 || (count < 0 && errno == ECONNRESET);
      }
      return bytes;
    }
    bytes.append(chunk, static_cast<size_t>(count));
  }
}

std::string Connection::receiveSome() {
  char chunk[65536];
  for (;;) {
    ssize_t count = recv(fd_, chunk, sizeof chunk, 0);
    if (count < 0 && errno == EINTR) continue;
    return std::string(chunk, count > 0 ? static_cast<size_t>(count) : 0);
  }
}

bool Connection::closedByPeer() {
  char byte;
  for (;;) {
    ssize_t count = recv(fd_, &byte, 1, 0);
    if (count < 0 && errno == EINTR) continue;
    return count == 0 || (count < 0 && errno == ECONNRESET);
  }
}

void Connection::shutdownSending() { shutdown(fd_, SHUT_WR); }

void Connection::abort() {
  // Closing with a zero linger time sends a reset instead of the orderly end.
  linger immediately{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
  close(fd_);
  fd_ = -1;
}

std::string roundTrip(int port, const std::string& request,
                      const std::string& fromIpv4) {
  Connection connection(port, 30, fromIpv4);
  connection.send(request);
  return connection.receiveAll();
}

std::string clientAddress(int index) {
  return "127.0.0." + std::to_string(2 + index);
}

std::string httpPost(const std::string& body, const std::string& extraHeaders) {
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: text/xml; charset=utf-8\r\n" +
         extraHeaders + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string printEnvelope(const std::string& ticket, int printer,
                          const std::string& soapHeader) {
  std::string header;
  if (!soapHeader.empty()) {
    header = "<SOAP-ENV:Header>" + soapHeader + "</SOAP-ENV:Header>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<SOAP-ENV:Envelope"
         " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:ns=\"urn:Varnolt\">" +
         header + "<SOAP-ENV:Body><ns:print><ticket>" + ticket +
         "</ticket><printer>" + std::to_string(printer) +
         "</printer></ns:print></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string resultOf(const std::string& reply) {
  size_t start = reply.find("<result>");
  size_t end = reply.find("</result>");
  if (start == std::string::npos || end == std::string::npos) {
    return "<no result>";
  }
  start += 8;
  return reply.substr(start, end - start);
}

}  // namespace testing_support
