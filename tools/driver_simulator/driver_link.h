// The simulated driver of one COM port: follows its working directory, takes
// each request the service writes there and answers it as the options say.
// Each link runs on a thread of its own.
#ifndef TOOLS_DRIVER_SIMULATOR_DRIVER_LINK_H_
#define TOOLS_DRIVER_SIMULATOR_DRIVER_LINK_H_

#include <memory>
#include <string>

#include "platform/dir_change_source.h"
#include "tools/driver_simulator/exchange_directory.h"
#include "tools/driver_simulator/journal.h"
#include "tools/driver_simulator/simulator_options.h"

namespace simulator {

class DriverLink final {
 public:
  // REQUIRES: `options` and `journal` outlive the link.
  DriverLink(const LinkOption& link, const SimulatorOptions& options,
             Journal& journal);
  ~DriverLink();
  DriverLink(const DriverLink&) = delete;
  DriverLink& operator=(const DriverLink&) = delete;

  // Starts following the working directory. Returns false with a message in
  // *failure when the directory cannot be opened or followed.
  bool open(std::string* failure);

  // Serves a request already waiting, then every request that arrives.
  // Returns only when following the directory fails, with the message.
  // REQUIRES: open() succeeded.
  std::string serve();

 private:
  void serveWaitingRequest();
  void answer(const std::string& receipt, unsigned number);
  // Adds the error reply file holding `text`, slowly with --write-slowly.
  bool addError(const std::string& text);
  void removeReplies();
  void say(const std::string& line) const;

  ExchangeDirectory directory_;
  const SimulatorOptions& options_;
  Journal& journal_;
  platform::DirHandle dirHandle_;
  std::unique_ptr<platform::DirChangeSource> changes_;
  unsigned received_ = 0;
};

}  // namespace simulator

#endif  // TOOLS_DRIVER_SIMULATOR_DRIVER_LINK_H_
