#include "platform/stack_pool_linux.h"

#include <sys/mman.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Idle stacks beyond this are unmapped: a burst of connections leaves at
// most this many behind, each holding the pages its thread touched.
constexpr size_t kMaxIdleStacks = 16;

struct Ending {
  pthread_t thread;
  Stack stack;
};

struct Sizes {
  size_t stack;
  size_t guard;
};

// The sizes a thread started with default attributes gets.
Sizes defaultSizes() {
  static const Sizes sizes = [] {
    pthread_attr_t attributes;
    Sizes found{0, 0};
    pthread_attr_init(&attributes);
    pthread_attr_getstacksize(&attributes, &found.stack);
    pthread_attr_getguardsize(&attributes, &found.guard);
    pthread_attr_destroy(&attributes);
    return found;
  }();
  return sizes;
}

Stack mapStack(int* error) {
  Sizes sizes = defaultSizes();
  void* mapping = mmap(nullptr, sizes.guard + sizes.stack,
                       PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) {
    *error = errno;
    return {};
  }
  // Stacks grow down, so the guard is the mapping's lowest part.
  if (sizes.guard > 0 && mprotect(mapping, sizes.guard, PROT_NONE) != 0) {
    *error = errno;
    munmap(mapping, sizes.guard + sizes.stack);
    return {};
  }
  return {static_cast<char*>(mapping) + sizes.guard, sizes.stack};
}

void unmapStack(Stack stack) {
  size_t guard = defaultSizes().guard;
  munmap(static_cast<char*>(stack.base) - guard, guard + stack.size);
}

class StackPool final {
 public:
  Stack take(int* error) {
    Stack stack;
    underLock([&](std::vector<Stack>* surplus) {
      collectEnded(surplus);
      if (!idle_.empty()) {
        stack = idle_.back();
        idle_.pop_back();
      }
    });
    return stack.base != nullptr ? stack : mapStack(error);
  }

  void reclaimWhenEnded(pthread_t thread, Stack stack) {
    underLock([&](std::vector<Stack>* surplus) {
      collectEnded(surplus);
      ending_.push_back({thread, stack});
    });
  }

  void returnUnused(Stack stack) {
    underLock([&](std::vector<Stack>* surplus) { keep(stack, surplus); });
  }

 private:
  // Runs `step` under the lock; the stacks it finds beyond the idle limit are
  // unmapped afterwards, since unmapping flushes TLBs and should not hold up
  // other starts and ends.
  template <typename Step>
  void underLock(Step step) {
    std::vector<Stack> surplus;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      step(&surplus);
    }
    for (Stack extra : surplus) unmapStack(extra);
  }

  // Joins every ending thread that has ended, without waiting for the
  // others, and keeps their stacks. REQUIRES: mutex_ held.
  void collectEnded(std::vector<Stack>* surplus) {
    size_t kept = 0;
    for (const Ending& ending : ending_) {
      if (pthread_tryjoin_np(ending.thread, nullptr) == 0) {
        keep(ending.stack, surplus);
      } else {
        ending_[kept++] = ending;
      }
    }
    ending_.resize(kept);
  }

  // REQUIRES: mutex_ held.
  void keep(Stack stack, std::vector<Stack>* surplus) {
    if (idle_.size() < kMaxIdleStacks) {
      idle_.push_back(stack);
    } else {
      surplus->push_back(stack);
    }
  }

  std::mutex mutex_;
  std::vector<Stack> idle_;
  std::vector<Ending> ending_;
};

// One for the process, since any thread's start takes its stack from it.
// Never destroyed: threads may still end while the process exits.
StackPool& pool() {
  static StackPool* const instance = new StackPool;
  return *instance;
}

}  // namespace

Stack takeStack(int* error) { return pool().take(error); }

void reclaimWhenEnded(pthread_t thread, Stack stack) {
  pool().reclaimWhenEnded(thread, stack);
}

void returnUnusedStack(Stack stack) { pool().returnUnused(stack); }

}  // namespace platform
