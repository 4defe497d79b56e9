// The record of what --set-up-service did: each step and each failure goes
// to the console and, with its time in UTC, to setup.log in the data folder,
// since Windows Installer shows nothing of a custom action's output; each
// failure goes to the Event Log too. Main thread.
#ifndef HOST_SETUP_LOG_WIN32_H_
#define HOST_SETUP_LOG_WIN32_H_

#include <cstdio>
#include <string>
#include <vector>

namespace host {

class SetUpLog {
 public:
  SetUpLog() = default;
  SetUpLog(const SetUpLog&) = delete;
  SetUpLog& operator=(const SetUpLog&) = delete;
  ~SetUpLog();

  // Appends to setup.log in `folder` from now on, the lines written so far
  // first. Without it, or where the file cannot be opened, the lines reach
  // only the console (and failures the Event Log).
  void open(const std::string& folder);

  // A step done, on standard output.
  void step(const std::string& text);
  // A step that did not succeed but that the service does not need, on
  // standard error and as a warning in the Event Log.
  void warning(const std::string& text);
  // The failure that ends the set-up, on standard error and as an error in
  // the Event Log.
  void failure(const std::string& text);

 private:
  void record(const std::string& text);

  std::FILE* file_ = nullptr;
  std::vector<std::string> early_;
};

}  // namespace host

#endif  // HOST_SETUP_LOG_WIN32_H_
