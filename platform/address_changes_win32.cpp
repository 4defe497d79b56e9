#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>

#include "platform/address_changes.h"

namespace platform {

// One NotifyAddrChange() request in flight, completing on `changed`; and
// the stop's kernel event, which stays set once it is.
struct AddressChanges::Impl {
  HANDLE changed = nullptr;
  HANDLE stop = nullptr;
  OVERLAPPED overlapped{};
  HANDLE notification = nullptr;
  ~Impl() {
    if (changed != nullptr) {
      CancelIPChangeNotify(&overlapped);
      CloseHandle(changed);
    }
  }
  // Asks for the next change. Returns 0 or the system's error code.
  DWORD arm() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = changed;
    DWORD result = NotifyAddrChange(&notification, &overlapped);
    return result == ERROR_IO_PENDING ? 0 : result;
  }
};

AddressChanges::AddressChanges(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

AddressChanges::~AddressChanges() = default;

std::unique_ptr<AddressChanges> AddressChanges::follow(Event& stop,
                                                       int* error) {
  auto impl = std::make_unique<Impl>();
  impl->stop = stop.nativeHandle();
  impl->changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (impl->changed == nullptr) {
    *error = static_cast<int>(GetLastError());
    return nullptr;
  }
  if (DWORD failure = impl->arm()) {
    *error = static_cast<int>(failure);
    return nullptr;
  }
  return std::unique_ptr<AddressChanges>(new AddressChanges(std::move(impl)));
}

WaitResult AddressChanges::waitForChange(uint32_t timeoutMs) {
  HANDLE events[] = {impl_->changed, impl_->stop};
  switch (WaitForMultipleObjects(2, events, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
      break;
    case WAIT_OBJECT_0 + 1:
      return {WaitOutcome::kSignalled, 0};
    case WAIT_TIMEOUT:
      return {WaitOutcome::kTimedOut, 0};
    default:
      return {WaitOutcome::kFailed, static_cast<int>(GetLastError())};
  }
  ResetEvent(impl_->changed);
  if (DWORD failure = impl_->arm()) {
    return {WaitOutcome::kFailed, static_cast<int>(failure)};
  }
  return {WaitOutcome::kSignalled, 0};
}

}  // namespace platform
