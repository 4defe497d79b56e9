/*
 * Each call reads the text files under /proc afresh and keeps nothing between calls, so callers
 * take differences of two readings themselves. CPU time comes from a stat file by field position,
 * memory and threads from the status file by key. A process that has gone shows up as a file that
 * yields no line.
 */
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/process_stats.h"

namespace bench {
namespace {

// utime and stime are fields 14 and 15 of /proc/PID/stat. The command name
// (field 2) may hold blanks and parentheses, so counting starts after its
// last ')', where field 3 begins.
bool readCpuTicks(const std::string& statFile, long* ticks) {
  std::ifstream in(statFile);
  std::string line;
  if (!std::getline(in, line)) return false;
  size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  long user = 0;
  long system = 0;
  // The first field read after the parenthesis is the state, number 3, so the loop stops right
  // after stime. A line with too few fields leaves the stream failed, which the check below
  // reports.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stol(field);
    if (number == 15) system = std::stol(field);
  }
  if (!fields) return false;
  *ticks = user + system;
  return true;
}

// Only the Threads line is required. A process without the memory lines, such as a zombie, still
// succeeds, with 0 for both sizes.
bool readStatus(int pid, ProcessSample* sample) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  bool sawThreads = false;
  while (in >> key) {
    long value = 0;
    if (key == "VmRSS:" && in >> value) sample->rssKiB = value;
    if (key == "VmHWM:" && in >> value) sample->peakRssKiB = value;
    if (key == "Threads:" && in >> value) {
      sample->threads = value;
      sawThreads = true;
    }
    // Drops the rest of the line, units included, so that the next word read is again a key.
    in.ignore(1 << 20, '\n');
  }
  return sawThreads;
}

std::string statFile(int pid) {
  return "/proc/" + std::to_string(pid) + "/stat";
}

}  // namespace

bool sampleProcess(int pid, ProcessSample* sample) {
  // Filled apart from the caller's sample, because the CPU ticks may be read before the status
  // file fails.
  ProcessSample read;
  if (!readCpuTicks(statFile(pid), &read.cpuTicks) || !readStatus(pid, &read)) {
    return false;
  }
  *sample = read;
  return true;
}

long cpuTicksOf(const std::vector<int>& pids) {
  long sum = 0;
  for (int pid : pids) {
    long ticks = 0;
    if (readCpuTicks(statFile(pid), &ticks)) sum += ticks;
  }
  return sum;
}

// On Linux the main thread's task id equals the process id, and a task's stat file has the same
// layout as the process's.
long mainThreadTicksOf(int pid) {
  long ticks = 0;
  std::string task =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
  return readCpuTicks(task, &ticks) ? ticks : 0;
}

long ticksPerSecond() { return sysconf(_SC_CLK_TCK); }

int ownProcessId() { return static_cast<int>(getpid()); }

}  // namespace bench
