// Stacks for the threads that startDetachedThread() starts, kept for the next
// thread once their own has ended. A thread started per connection then runs
// on memory that is already mapped and touched: glibc's own stack cache
// holds only a few default-sized stacks and gives their pages back to the
// kernel at each thread's end, so that every new thread faults its stack in
// again and every end flushes the TLBs of the process's CPUs.
#ifndef PLATFORM_STACK_POOL_LINUX_H_
#define PLATFORM_STACK_POOL_LINUX_H_

#include <pthread.h>

#include <cstddef>

namespace platform {

// The usable range of a stack, above its guard.
struct Stack {
  void* base = nullptr;
  size_t size = 0;
};

// An idle stack, or a newly mapped one of the default thread stack size with
// a guard below it. Returns a null base and sets *error on failure.
Stack takeStack(int* error);

// Hands back `stack` when `thread` has ended: `thread` is joinable, runs on
// `stack` and is joined here, by a later take or hand-back, once its end is
// complete. Nobody else may join it.
void reclaimWhenEnded(pthread_t thread, Stack stack);

// Hands back a stack that no thread ever ran on.
void returnUnusedStack(Stack stack);

}  // namespace platform

#endif  // PLATFORM_STACK_POOL_LINUX_H_
