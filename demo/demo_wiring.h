// The demo's wiring: simulated terminals at addresses 1 and 2 on the line
// behind the pseudo-terminal that stands for "com1:", and the auxiliary RS232
// port of terminal 1 behind the one that stands for "com2:", so the RS232
// loop test finds its cable. The demo program and its end-to-end test share it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "demo/line_access.h"
#include "sim/pty_server.h"

namespace volmar {

class DemoWiring {
 public:
  static constexpr uint8_t kFirstTerminal = 1;
  static constexpr uint8_t kSecondTerminal = 2;

  DemoWiring();

  // False when the pseudo-terminals could not be created.
  bool ok() const { return server_.ok(); }
  volmar::sim::PtyServer& server() { return server_; }

  // The console's port names onto the pseudo-terminals' device paths.
  std::map<std::string, std::string, std::less<>> PortDevices() const;
  // The line under the server's lock, for the terminal window.
  LineAccess Access();

 private:
  volmar::sim::PtyServer server_;
};

}  // namespace volmar
