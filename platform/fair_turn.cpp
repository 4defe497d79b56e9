#include "platform/fair_turn.h"

namespace platform {

FairTurn::Number FairTurn::takeNumber() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nextNumber_++;
}

void FairTurn::waitTurn(Number number) {
  std::unique_lock<std::mutex> lock(mutex_);
  called_.wait(lock, [&] { return servingNumber_ == number; });
}

void FairTurn::endTurn() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++servingNumber_;
  }
  // Every waiter checks whether its own number was called; only one was.
  called_.notify_all();
}

}  // namespace platform
