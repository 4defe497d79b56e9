/*
 * Times program starts by spawning each system, connecting to its port until a connect succeeds,
 * then killing it. measureStartups builds a list of systems, each with a closure that turns a port
 * into a command line, and takes one start of every system per round, so that a drift of the
 * machine's speed falls on all of them alike. startOnce does a single start through spawn and
 * awaitListening, which report trouble by an exception and by a text. The first failure ends the
 * rounds, but the times gathered until then are still summarised into rows.
 */
#include "bench/startup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "bench/cpu_split.h"
#include "bench/deployment.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace bench {

// These texts are keys as well as labels: findStartup compares them, and the report prints them.
// Both service rows share one name and differ only in their printer count.
const char kStartupService[] = "service";
const char kStartupBare[] = "bare engine";
const char kStartupBareNoTls[] = "bare engine, OpenSSL not started";
const char kProbeStdcxx[] = "probe: libstdc++";
const char kProbeOpenssl[] = "probe: + libssl, libcrypto";
const char kProbeTinyxml[] = "probe: + libssl, libcrypto, libtinyxml";

namespace {

using Clock = std::chrono::steady_clock;

// Printer counts of the service's start-up rows.
constexpr int kFewPrinters = 1;
constexpr int kManyPrinters = 16;
// No start of a healthy system comes near it.
constexpr auto kStartLimit = std::chrono::seconds(10);

// How to start one system on `port`: its command line and current directory.
struct Launch {
  std::vector<std::string> command;
  std::string directory;
};

// One line of the start-up table while it is being measured. `prepare` runs before the clock
// starts, so its work is not part of the time; `startsMs` grows by one for each successful start.
struct StartupSystem {
  std::string name;
  int printers;
  std::function<Launch(int port)> prepare;
  std::vector<double> startsMs;
};

// The service with `printers` printers, their working directories made once
// in `root` (readable by the owner only, as a till's are) and the
// configuration written for each start's port. No driver runs: starting
// needs none.
std::function<Launch(int)> servicePreparation(
    const std::vector<std::string>& command,
    const testing_support::TempDir& root, int printers) {
  // The printer count is part of the name, so the two service systems get separate trees: with 16
  // printers, service16 holds com1 to com16.
  std::string directory = root.file("service" + std::to_string(printers));
  std::vector<testing_support::LinkConfig> links;
  ::mkdir(directory.c_str(), 0700);
  for (int comPort = 1; comPort <= printers; ++comPort) {
    std::string workingDir = directory + "/com" + std::to_string(comPort);
    if (::mkdir(workingDir.c_str(), 0700) != 0) {
      throw std::runtime_error("cannot make " + workingDir);
    }
    links.push_back({comPort, workingDir});
  }
  // The closure holds copies, because it is called long after this function has returned. Only the
  // port changes from start to start, so the configuration is overwritten in the same place each
  // time.
  return [command, directory, links](int port) {
    testing_support::writeFile(
        directory + "/Varnolt.exe.config",
        testing_support::multiInstanceConfig(port, links));
    return Launch{command, directory};
  };
}

// A program that takes the port as its first argument, then `options`.
std::function<Launch(int)> portArgument(
    const std::string& program, const std::string& directory,
    const std::vector<std::string>& options = {}) {
  return [program, directory, options](int port) {
    // With port 8080 and the option --no-tls-start the command becomes: program, 8080,
    // --no-tls-start.
    Launch launch{{program, std::to_string(port)}, directory};
    launch.command.insert(launch.command.end(), options.begin(), options.end());
    return launch;
  };
}

// Returns the child's pid, which the caller has to reap, or throws when the start fails. The file
// actions run in the child in the order they are added, before the program is executed.
pid_t spawn(const Launch& launch, const std::string& consoleFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Truncated at each start, so the text that startOnce quotes on a failure comes from that start
  // alone.
  posix_spawn_file_actions_addopen(&actions, 1, consoleFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Has to follow the opening of descriptor 1, which it duplicates, so that error output lands in
  // the same file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, launch.directory.c_str());
  std::vector<char*> argv;
  for (const std::string& word : launch.command) {
    // The pointers refer to the strings inside `launch`, which must stay unchanged until
    // posix_spawn has returned.
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  OnServerCpus onServerCpus;
  // posix_spawn returns the error number itself instead of setting errno. It does not search PATH,
  // so the first word of the command must be a path to the program.
  int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw std::runtime_error("cannot start " + launch.command[0] + ": " +
                             std::strerror(error));
  }
  return pid;
}

// Connects to 127.0.0.1:`port` again and again until a connect succeeds,
// that is until the server listens. Returns an empty text then, or why not.
std::string awaitListening(pid_t pid, int port, Clock::time_point deadline) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (;;) {
    // Each attempt takes a new socket, since POSIX leaves the state of a socket unspecified after
    // a failed connect.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel completes the connect as soon as the port listens, even if the server has not
    // called accept yet.
    int result =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Saved at once, because close may overwrite errno.
    int error = errno;
    ::close(fd);
    if (result == 0) return "";
    // A refusal just means that nothing listens yet. Another error would not go away by waiting,
    // so it ends the attempt.
    if (error != ECONNREFUSED) {
      return std::string("connect failed: ") + std::strerror(error);
    }
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs. A result equal to `pid` means that it
    // has ended and has been reaped here, so the pid must not be used again.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return "ended with status " + std::to_string(WEXITSTATUS(status));
    }
    // The loop does not sleep between attempts, so the measured time is not rounded up to a
    // polling interval.
    if (Clock::now() > deadline) return "did not listen within the limit";
  }
}

// One start of `system`, in milliseconds from the spawn to the first
// accepted connect; the process is killed right after.
double startOnce(StartupSystem& system, const std::string& consoleFile) {
  // The port comes first, because the configuration and the command line are made from it; both
  // are ready before the clock is read.
  int port = testing_support::freePort();
  Launch launch = system.prepare(port);
  Clock::time_point start = Clock::now();
  pid_t pid = spawn(launch, consoleFile);
  std::string failure = awaitListening(pid, port, start + kStartLimit);
  // Read before the kill and the wait, so that the time to end the process is not counted.
  Clock::time_point listening = Clock::now();
  // A text beginning with "ended" says that awaitListening has already reaped the child; a signal
  // to that pid could then hit an unrelated process. In the other cases the child is killed and
  // reaped here, which also completes its console file before it is read below.
  if (failure.empty() || failure.rfind("ended", 0) != 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  if (!failure.empty()) {
    throw std::runtime_error(system.name + " (" +
                             std::to_string(system.printers) +
                             " printers): " + failure + ": " +
                             testing_support::readFile(consoleFile));
  }
  return std::chrono::duration<double, std::milli>(listening - start).count();
}

StartupRow summary(const StartupSystem& system) {
  StartupRow row;
  row.system = system.name;
  row.printers = system.printers;
  row.starts = static_cast<int>(system.startsMs.size());
  // Without a start the times stay 0 and mean nothing; findStartup passes over such a row.
  if (row.starts == 0) return row;
  std::vector<double> sorted = system.startsMs;
  std::sort(sorted.begin(), sorted.end());
  // With the sorted times 3, 4, 6 and 9, `middle` is 2 and the median is (4 + 6) / 2 = 5; with
  // five times it is the one at index 2.
  size_t middle = sorted.size() / 2;
  row.medianMs = sorted.size() % 2 == 1
                     ? sorted[middle]
                     : (sorted[middle - 1] + sorted[middle]) / 2;
  row.minMs = sorted.front();
  row.maxMs = sorted.back();
  return row;
}

}  // namespace

StartupResult measureStartups(const Settings& settings, int rounds) {
  // Directories are prepared outside the try block below, so a failure there reaches the caller as
  // an exception and not as `failure`.
  testing_support::TempDir root(settings.storages.front().parent);
  const std::vector<std::string>& service = serverPrograms().service;
  std::vector<StartupSystem> systems{
      {kStartupService,
       kFewPrinters,
       servicePreparation(service, root, kFewPrinters),
       {}},
      {kStartupService,
       kManyPrinters,
       servicePreparation(service, root, kManyPrinters),
       {}},
      {kStartupBare,
       0,
       portArgument(VARNOLT_BARE_ENGINE_BINARY, root.path()),
       {}},
      {kStartupBareNoTls,
       0,
       portArgument(VARNOLT_BARE_ENGINE_BINARY, root.path(),
                    {"--no-tls-start"}),
       {}},
      {kProbeStdcxx,
       0,
       portArgument(VARNOLT_PROBE_STDCXX_BINARY, root.path()),
       {}},
      {kProbeOpenssl,
       0,
       portArgument(VARNOLT_PROBE_OPENSSL_BINARY, root.path()),
       {}},
      {kProbeTinyxml,
       0,
       portArgument(VARNOLT_PROBE_TINYXML_BINARY, root.path()),
       {}}};
  std::string consoleFile = root.file("console.txt");
  StartupResult result;
  // A failed start drops all that would follow it. If the fourth system fails in the third round,
  // the first three systems have 3 times and the other four have 2.
  try {
    for (int round = 0; round < rounds; ++round) {
      for (StartupSystem& system : systems) {
        system.startsMs.push_back(startOnce(system, consoleFile));
      }
    }
  } catch (const std::runtime_error& failure) {
    result.failure = failure.what();
  }
  for (const StartupSystem& system : systems) {
    result.rows.push_back(summary(system));
  }
  return result;
}

// A system without a measured start counts as absent, so callers never compare with a median of 0
// that was not measured. The pointer refers into `result` and is valid only while its rows are
// left unchanged.
const StartupRow* findStartup(const StartupResult& result,
                              const std::string& system, int printers) {
  for (const StartupRow& row : result.rows) {
    if (row.system == system && row.printers == printers && row.starts > 0) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace bench
