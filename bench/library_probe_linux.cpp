// What loading the service's libraries costs at start-up: a trivial program
// that listens on the port given as its one argument and then waits, built
// three times, linked with libstdc++ alone, with OpenSSL's libssl and
// libcrypto too (PROBE_OPENSSL), and with TinyXML's library as well
// (PROBE_TINYXML). It calls nothing of them: each is only loaded, as the
// dynamic loader loads every library a program names.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#ifdef PROBE_OPENSSL
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#endif
#ifdef PROBE_TINYXML
#include <tinyxml.h>
#endif

namespace {

constexpr int kListenBacklog = 100;

// Never called with one argument; it keeps the linker from dropping the
// libraries that nothing else uses.
void useLibraries() {
#ifdef PROBE_OPENSSL
  std::printf("%lu %p\n", OpenSSL_version_num(),
              static_cast<const void*>(TLS_method()));
#endif
#ifdef PROBE_TINYXML
  TiXmlDocument document;
  std::printf("%d\n", document.Error() ? 1 : 0);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  if (argc > 2) useLibraries();
  std::string port = argv[1];
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
          0 ||
      listen(listener, kListenBacklog) != 0) {
    std::perror("listen");
    return 1;
  }
  for (;;) pause();
}
