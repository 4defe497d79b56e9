// The machine's CPUs split between the servers that the benchmark starts and
// its own load generator, as a measurement with a machine for each would
// have them: the servers' threads then compete only among themselves, and
// the clients' never take a server's CPU. Used by the main thread.
#ifndef BENCH_CPU_SPLIT_H_
#define BENCH_CPU_SPLIT_H_

#include <string>

namespace bench {

// Gives the servers the first `serverCpus` of the CPUs that this process may
// run on, half of them when it is negative, and the calling thread, with
// every thread that it starts from then on, the others. 0 leaves the CPUs
// unsplit, as does a machine without a CPU left for the load generator. Returns
// what the report says of it, such as "servers on CPUs 0-6, the load generator
// on 7-14".
std::string splitCpus(int serverCpus);

// Moves every thread of process `pid` to the servers' CPUs; threads that
// they start later have them too. Does nothing when the CPUs are not split.
// For a server started with helper threads of ours, which must stay on the
// load generator's side; call it once the server is ready.
void moveToServerCpus(int pid);

// While it lives, the calling thread runs on the servers' CPUs, so that a
// process it starts has them too; afterwards on its own again. Does nothing
// when the CPUs are not split.
class OnServerCpus final {
 public:
  OnServerCpus();
  ~OnServerCpus();
  OnServerCpus(const OnServerCpus&) = delete;
  OnServerCpus& operator=(const OnServerCpus&) = delete;
};

}  // namespace bench

#endif  // BENCH_CPU_SPLIT_H_
