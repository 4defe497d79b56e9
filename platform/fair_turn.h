// A lock that serves its callers strictly in the order they asked for it,
// first come first served, like numbered tickets at a counter. A caller
// waiting for its turn blocks without using the processor. All operations
// are thread-safe.
#ifndef PLATFORM_FAIR_TURN_H_
#define PLATFORM_FAIR_TURN_H_

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/event.h"

namespace platform {

class FairTurn final {
 public:
  using Number = uint64_t;

  FairTurn() = default;
  FairTurn(const FairTurn&) = delete;
  FairTurn& operator=(const FairTurn&) = delete;

  // Takes the next number in the queue; never blocks.
  Number takeNumber();

  // Blocks until every number before `number` has ended its turn; the caller
  // then holds the turn. REQUIRES: `number` came from takeNumber() and has not
  // waited before.
  void waitTurn(Number number);

  // Ends the turn of its holder and calls the next number.
  // REQUIRES: the caller holds the turn.
  void endTurn();

  // How many callers hold the turn or wait for it, those that have taken a
  // number and not yet waited included: 0 while the turn is free. A moment's
  // view, for reports; never blocks for long.
  Number inLine();

  // The two steps in one, so that std::lock_guard can hold a turn.
  void lock() { waitTurn(takeNumber()); }
  void unlock() { endTurn(); }

 private:
  // A caller asleep until its number is called; only it is woken then.
  struct Waiter {
    Number number;
    Event called;
  };

  std::mutex mutex_;
  Number nextNumber_ = 0;     // the number the next arrival takes
  Number servingNumber_ = 0;  // the number that holds or may take the turn
  std::vector<Waiter*> waiters_;
};

}  // namespace platform

#endif  // PLATFORM_FAIR_TURN_H_
