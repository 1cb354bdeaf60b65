// A simulated terminal behind a device path that can be unplugged and plugged
// in again, as a USB adapter is: the path is a symlink to a pseudo-terminal.
// Unplugging closes the far side (the console's descriptor hangs up) and
// removes the symlink; plugging in again brings a new pseudo-terminal, with a
// new terminal behind it, under the same name.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {

class UnpluggableTerminal {
 public:
  UnpluggableTerminal() : path_(folder_.Path("ttyUSB0")) { Plug(); }

  // False when the pseudo-terminal could not be made or bound to the path.
  bool ok() const { return server_ && server_->ok() && bound_; }
  // The device path the console opens.
  const std::string& path() const { return path_; }

  void Unplug() {
    server_.reset();
    ::unlink(path_.c_str());
    bound_ = false;
  }
  void Plug() {
    server_ = std::make_unique<sim::PtyServer>();  // a terminal at address 1
    bound_ = server_->ok() && ::symlink(server_->MainPath().c_str(), path_.c_str()) == 0;
  }

  // What the terminal behind the path heard since it was last plugged in.
  std::vector<sim::Request> Heard() {
    if (!server_) return {};
    return server_->WithLine([](sim::SimulatedLine& line) { return line.Requests(); });
  }

  // The commands of the monitoring cycle (70, 89, 12) the terminal heard
  // since it was last plugged in, in order; other requests left out.
  std::vector<uint8_t> CycleCommandsHeard() {
    std::vector<uint8_t> commands;
    for (const sim::Request& request : Heard()) {
      const uint8_t command = request.payload.at(0);
      if (command == 70 || command == 89 || command == 12) commands.push_back(command);
    }
    return commands;
  }

 private:
  ScratchFolder folder_;
  std::string path_;
  std::unique_ptr<sim::PtyServer> server_;
  bool bound_ = false;
};

// Whether each command follows the one before it in the cycle 70, 89, 12: no
// exchange was sent twice, none left out.
inline bool WholeCyclesEachExchangeOnce(const std::vector<uint8_t>& commands) {
  const auto next = [](uint8_t command) -> uint8_t {
    return command == 70 ? 89 : command == 89 ? 12 : 70;
  };
  for (size_t i = 1; i < commands.size(); ++i)
    if (commands[i] != next(commands[i - 1])) return false;
  return true;
}

}  // namespace volmar::testing
