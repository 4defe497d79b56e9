#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

ChildProcess::ChildProcess(const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::string& workingDir) {
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A test that crashes or is killed for its time-out takes its programs
    // with it instead of leaving them running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    if (chdir(workingDir.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  out_.fd = outPipe[0];
  err_.fd = errPipe[0];
  out_.reader = std::thread(&ChildProcess::readAll, this, &out_);
  err_.reader = std::thread(&ChildProcess::readAll, this, &err_);
}

ChildProcess::~ChildProcess() {
  if (waitExit(std::chrono::milliseconds(0)) == -1) {
    killAtOnce();
    waitExit(std::chrono::seconds(10));
  }
  // A grandchild may hold the pipes open; the readers end with the pipes.
  out_.reader.detach();
  err_.reader.detach();
}

void ChildProcess::readAll(Pipe* pipe) {
  char chunk[4096];
  for (;;) {
    ssize_t count = read(pipe->fd, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    if (count <= 0) {
      pipe->closed = true;
      close(pipe->fd);
      changed_.notify_all();
      return;
    }
    pipe->text.append(chunk, static_cast<size_t>(count));
    changed_.notify_all();
  }
}

namespace {

// True when `text` occurs `count` times in `haystack` from byte `from` on.
bool occursTimes(const std::string& haystack, const std::string& text,
                 size_t from, int count) {
  if (from > haystack.size()) return false;
  size_t at = from;
  for (int found = 0; found < count; ++found, at += text.size()) {
    at = haystack.find(text, at);
    if (at == std::string::npos) return false;
  }
  return true;
}

}  // namespace

bool ChildProcess::waitFor(Stream stream, const std::string& text,
                           std::chrono::milliseconds limit) {
  return waitForText(stream, text, 0, 1, limit);
}

bool ChildProcess::waitForCount(Stream stream, const std::string& text,
                                int count, std::chrono::milliseconds limit) {
  return waitForText(stream, text, 0, count, limit);
}

bool ChildProcess::waitForAfter(Stream stream, std::size_t from,
                                const std::string& text,
                                std::chrono::milliseconds limit) {
  return waitForText(stream, text, from, 1, limit);
}

bool ChildProcess::waitForText(Stream stream, const std::string& text,
                               size_t from, int count,
                               std::chrono::milliseconds limit) {
  Pipe& pipe = stream == Stream::kOut ? out_ : err_;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, limit, [&] {
    return occursTimes(pipe.text, text, from, count) || pipe.closed;
  });
  return occursTimes(pipe.text, text, from, count);
}

std::string ChildProcess::output(Stream stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  return stream == Stream::kOut ? out_.text : err_.text;
}

int ChildProcess::waitExit(std::chrono::milliseconds limit) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, limit,
                           [this] { return out_.closed && err_.closed; })) {
      return -1;
    }
  }
  if (status_ == -1) {
    int raw = 0;
    // The streams closing means the program ended or closed them itself.
    pid_t ended = waitpid(pid_, &raw, limit.count() == 0 ? WNOHANG : 0);
    if (ended != pid_) return -1;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  return status_;
}

void ChildProcess::killAtOnce() {
  if (status_ == -1) ::kill(pid_, SIGKILL);
}

void ChildProcess::askToEnd() {
  if (status_ == -1) ::kill(pid_, SIGTERM);
}

std::unique_ptr<ChildProcess> startCommand(
    const std::vector<std::string>& command,
    const std::vector<std::string>& arguments, const std::string& workingDir) {
  std::vector<std::string> all(command.begin() + 1, command.end());
  all.insert(all.end(), arguments.begin(), arguments.end());
  return std::make_unique<ChildProcess>(command.front(), all, workingDir);
}

}  // namespace testing_support
