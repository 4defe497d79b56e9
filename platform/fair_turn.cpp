#include "platform/fair_turn.h"

namespace platform {

FairTurn::Number FairTurn::takeNumber() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nextNumber_++;
}

FairTurn::Number FairTurn::inLine() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nextNumber_ - servingNumber_;
}

void FairTurn::waitTurn(Number number) {
  Waiter waiter{number, {}};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (servingNumber_ == number) return;
    waiters_.push_back(&waiter);
  }
  // Set only once this number is called, so the wait never returns early.
  waiter.called.wait(kInfinite);
}

void FairTurn::endTurn() {
  Waiter* next = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++servingNumber_;
    for (auto at = waiters_.begin(); at != waiters_.end(); ++at) {
      if ((*at)->number == servingNumber_) {
        next = *at;
        waiters_.erase(at);
        break;
      }
    }
  }
  // A number taken but not yet waited for finds itself called in waitTurn().
  if (next != nullptr) next->called.set();
}

}  // namespace platform
