// A helper of the installer's tests under Wine: waits, without polling,
// until a Windows service reaches a state, and prints its status.
//   service_state.exe NAME running|stop_pending|stopped TIMEOUT_MS
// Prints "STATE WIN32_EXIT_CODE SERVICE_EXIT_CODE" (the state as its number)
// and exits 0 once the service is in the state asked for; exits 1 when the
// time-out passes first or the service cannot be asked, with the reason on
// standard error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Wait {
  SERVICE_STATUS_PROCESS status{};
  bool notified = false;
};

void CALLBACK statusChanged(void* parameter) {
  auto* notify = static_cast<SERVICE_NOTIFYW*>(parameter);
  auto* wait = static_cast<Wait*>(notify->pContext);
  wait->status = notify->ServiceStatus;
  wait->notified = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s NAME running|stop_pending|stopped TIMEOUT_MS\n",
                 argv[0]);
    return 2;
  }
  static const struct {
    const char* name;
    DWORD state;
    DWORD mask;
  } kStates[] = {
      {"running", SERVICE_RUNNING, SERVICE_NOTIFY_RUNNING},
      {"stop_pending", SERVICE_STOP_PENDING, SERVICE_NOTIFY_STOP_PENDING},
      {"stopped", SERVICE_STOPPED, SERVICE_NOTIFY_STOPPED},
  };
  DWORD wanted = 0;
  DWORD mask = 0;
  for (const auto& state : kStates) {
    if (std::strcmp(argv[2], state.name) == 0) {
      wanted = state.state;
      mask = state.mask;
    }
  }
  if (mask == 0) {
    std::fprintf(stderr, "unknown state %s\n", argv[2]);
    return 2;
  }
  ULONGLONG deadline = GetTickCount64() + std::strtoul(argv[3], nullptr, 10);

  // Wine has only the wide form of the notification.
  wchar_t name[256];
  MultiByteToWideChar(CP_ACP, 0, argv[1], -1, name, 256);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service =
      manager ? OpenServiceW(manager, name, SERVICE_QUERY_STATUS) : nullptr;
  if (service == nullptr) {
    std::fprintf(stderr, "cannot open service %s: %lu\n", argv[1],
                 GetLastError());
    return 1;
  }
  Wait wait;
  SERVICE_NOTIFYW notify{};
  notify.dwVersion = SERVICE_NOTIFY_STATUS_CHANGE;
  notify.pfnNotifyCallback = statusChanged;
  notify.pContext = &wait;
  for (;;) {
    // The callback comes at once when the service is in the state already.
    wait.notified = false;
    DWORD error = NotifyServiceStatusChangeW(service, mask, &notify);
    if (error != ERROR_SUCCESS) {
      std::fprintf(stderr, "cannot follow service %s: %lu\n", argv[1], error);
      return 1;
    }
    ULONGLONG now = GetTickCount64();
    if (now >= deadline ||
        (SleepEx(static_cast<DWORD>(deadline - now), TRUE) == 0 &&
         !wait.notified)) {
      std::fprintf(stderr, "service %s did not reach %s in time\n", argv[1],
                   argv[2]);
      return 1;
    }
    if (wait.notified && wait.status.dwCurrentState == wanted) break;
  }
  std::printf("%lu %lu %lu\n", wait.status.dwCurrentState,
              wait.status.dwWin32ExitCode,
              wait.status.dwServiceSpecificExitCode);
  return 0;
}
