// A free serial port as Wireshark's capture: opened only now, and watched
// with the monitoring cycle of `volmar50-cli watch` at the baud rate and the
// address chosen in Wireshark's options, the line written into Wireshark's
// pipe as it passes. It ends when Wireshark stops it (SIGTERM) or closes its
// pipe.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "extcap/interface_list.h"
#include "link/port/serial_discovery.h"

namespace volmar::extcap {

struct PortCaptureOptions {
  std::string baud;     // as Wireshark passes it; empty for the console's first rate
  std::string address;  // the terminal's; empty for 1
  std::string fifo;     // Wireshark's pipe
  uint32_t cycles = 0;  // 0: until stopped
};

// Exit code for Wireshark: 0 when the capture ran, 1 with the reason told
// on `err` when it could not.
int CapturePort(const Interface& interface, const PortCaptureOptions& options,
                const SerialHost& host, std::ostream& err);

}  // namespace volmar::extcap
