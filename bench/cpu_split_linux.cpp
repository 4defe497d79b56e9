#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "bench/cpu_split.h"

namespace bench {
namespace {

bool split = false;
cpu_set_t serverSet;
cpu_set_t loadSet;

// "0-6" for a run of CPUs, "3" for one.
std::string range(const std::vector<int>& cpus) {
  std::string text = std::to_string(cpus.front());
  if (cpus.size() > 1) text += "-" + std::to_string(cpus.back());
  return text;
}

bool contiguous(const std::vector<int>& cpus) {
  return cpus.back() - cpus.front() + 1 == static_cast<int>(cpus.size());
}

std::string list(const std::vector<int>& cpus) {
  if (contiguous(cpus)) return range(cpus);
  std::string text;
  for (int cpu : cpus) {
    text += (text.empty() ? "" : ",") + std::to_string(cpu);
  }
  return text;
}

}  // namespace

std::string splitCpus(int serverCpus) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return "CPUs not split: their set cannot be read";
  }
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  if (serverCpus < 0) serverCpus = static_cast<int>(cpus.size()) / 2;
  if (serverCpus == 0 || static_cast<int>(cpus.size()) <= serverCpus) {
    return "CPUs not split: servers and load generator share " +
           std::to_string(cpus.size());
  }
  std::vector<int> servers(cpus.begin(), cpus.begin() + serverCpus);
  std::vector<int> load(cpus.begin() + serverCpus, cpus.end());
  CPU_ZERO(&serverSet);
  CPU_ZERO(&loadSet);
  for (int cpu : servers) CPU_SET(cpu, &serverSet);
  for (int cpu : load) CPU_SET(cpu, &loadSet);
  if (sched_setaffinity(0, sizeof loadSet, &loadSet) != 0) {
    return "CPUs not split: the load generator's cannot be set";
  }
  split = true;
  return "servers on CPUs " + list(servers) + ", the load generator on " +
         list(load);
}

void moveToServerCpus(int pid) {
  if (!split) return;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(
           "/proc/" + std::to_string(pid) + "/task", error)) {
    pid_t thread = std::atoi(task.path().filename().c_str());
    (void)sched_setaffinity(thread, sizeof serverSet, &serverSet);
  }
}

OnServerCpus::OnServerCpus() {
  if (split) (void)sched_setaffinity(0, sizeof serverSet, &serverSet);
}

OnServerCpus::~OnServerCpus() {
  if (split) (void)sched_setaffinity(0, sizeof loadSet, &loadSet);
}

}  // namespace bench
