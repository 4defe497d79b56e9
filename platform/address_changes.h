// Following the changes of this machine's network addresses, so that a wait
// for an address that is not up yet sleeps until the addresses change
// instead of trying again and again, and ends when a stop is asked for. One
// thread uses an object.
#ifndef PLATFORM_ADDRESS_CHANGES_H_
#define PLATFORM_ADDRESS_CHANGES_H_

#include <cstdint>
#include <memory>

#include "platform/event.h"

namespace platform {

class AddressChanges final {
 public:
  // Starts following: a change from now on is kept for the next wait, and
  // once `stop` is set every wait ends at once. Returns nullptr with the
  // system's error number in *error when the system cannot tell.
  // REQUIRES: `stop` is a polled event (Event::Polled::kYes) that outlives
  // the object.
  static std::unique_ptr<AddressChanges> follow(Event& stop, int* error);

  ~AddressChanges();
  AddressChanges(const AddressChanges&) = delete;
  AddressChanges& operator=(const AddressChanges&) = delete;

  // Blocks until an address of this machine was added or removed since
  // follow() or the last wait that saw a change, or until `timeoutMs` passes,
  // measured on a steady clock. Returns kSignalled after a change,
  // kTimedOut, or kFailed with the system's error number. The stop ends the
  // wait at once, as a change does, with kSignalled.
  WaitResult waitForChange(uint32_t timeoutMs);

  struct Impl;

 private:
  explicit AddressChanges(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // PLATFORM_ADDRESS_CHANGES_H_
