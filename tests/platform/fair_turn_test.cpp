#include "platform/fair_turn.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(FairTurnTest, ServesNumbersInTheOrderTheyWereTaken) {
  FairTurn turn;
  constexpr int kCallers = 8;
  std::vector<FairTurn::Number> numbers;
  for (int i = 0; i < kCallers; ++i) numbers.push_back(turn.takeNumber());

  std::vector<FairTurn::Number> served;
  std::vector<std::thread> callers;
  // Started in the reverse order, so that only the numbers can order them.
  for (int i = kCallers - 1; i >= 0; --i) {
    callers.emplace_back([&, number = numbers[i]] {
      turn.waitTurn(number);
      served.push_back(number);
      turn.endTurn();
    });
  }
  for (std::thread& caller : callers) caller.join();

  EXPECT_EQ(served, numbers);
}

TEST(FairTurnTest, OneHolderAtATime) {
  FairTurn turn;
  int holders = 0;
  int mostHolders = 0;
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        std::lock_guard<FairTurn> held(turn);
        ++holders;
        mostHolders = std::max(mostHolders, holders);
        std::this_thread::yield();
        --holders;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();

  EXPECT_EQ(mostHolders, 1);
}

}  // namespace
}  // namespace platform
