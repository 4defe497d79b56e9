// A helper of the installer's tests under Wine: prints what the service
// control manager holds of a service's configuration, one item a line:
//   service_config.exe NAME
//   command <the command line it starts the service with>
//   preshutdown <SERVICE_CONFIG_PRESHUTDOWN_INFO's time-out in ms> | -
//   failure_actions_flag <0 or 1> | -
// "-" where the manager does not give the item (GLE follows). Exits 1 when
// the service cannot be opened or its command read.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// The item at `level`, or an empty buffer when the manager refuses it.
std::vector<BYTE> queryConfig2(SC_HANDLE service, DWORD level) {
  DWORD needed = 0;
  QueryServiceConfig2A(service, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!QueryServiceConfig2A(service, level, buffer.data(), needed, &needed)) {
    return {};
  }
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s NAME\n", argv[0]);
    return 2;
  }
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service =
      manager == nullptr ? nullptr
                         : OpenServiceA(manager, argv[1], SERVICE_QUERY_CONFIG);
  if (service == nullptr) {
    std::fprintf(stderr, "Unable to open service %s. GLE=%lu\n", argv[1],
                 GetLastError());
    return 1;
  }
  DWORD needed = 0;
  QueryServiceConfigA(service, nullptr, 0, &needed);
  std::vector<BYTE> config(needed == 0 ? 1 : needed);
  auto* settings = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config.data());
  if (!QueryServiceConfigA(service, settings, needed, &needed)) {
    std::fprintf(stderr, "Unable to read service %s. GLE=%lu\n", argv[1],
                 GetLastError());
    return 1;
  }
  std::printf("command %s\n", settings->lpBinaryPathName);

  std::vector<BYTE> preshutdown =
      queryConfig2(service, SERVICE_CONFIG_PRESHUTDOWN_INFO);
  if (preshutdown.empty()) {
    std::printf("preshutdown - GLE=%lu\n", GetLastError());
  } else {
    std::printf("preshutdown %lu\n",
                reinterpret_cast<SERVICE_PRESHUTDOWN_INFO*>(preshutdown.data())
                    ->dwPreshutdownTimeout);
  }
  std::vector<BYTE> flag =
      queryConfig2(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG);
  if (flag.empty()) {
    std::printf("failure_actions_flag - GLE=%lu\n", GetLastError());
  } else {
    std::printf("failure_actions_flag %d\n",
                reinterpret_cast<SERVICE_FAILURE_ACTIONS_FLAG*>(flag.data())
                        ->fFailureActionsOnNonCrashFailures
                    ? 1
                    : 0);
  }
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return 0;
}
