// The interfaces the extcap program offers Wireshark: one for each line a
// running console serves (its line, and its auxiliary port while open), and
// one for each serial port no program holds, found as `volmar50-cli ports`
// finds them but without opening any node.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/port/serial_discovery.h"
#include "link/tap/tap_protocol.h"

namespace volmar::extcap {

struct Interface {
  enum class Kind : uint8_t { Console, FreePort } kind = Kind::Console;
  std::string value;    // Wireshark's name of it: "volmar50-window-1234-line"
  std::string display;  // what the list shows beside it
  // A console's line: the stem of its socket and which of its ports.
  std::string stem;
  tap::ServedPort port = tap::ServedPort::Line;
  // A free port: its node.
  std::string device;
};

// The consoles serving in `tap_folder` and the free ports of `host`.
std::vector<Interface> ListInterfaces(const std::string& tap_folder, const SerialHost& host);

// The serial ports of `host` that no process holds and no lock file claims;
// an on-board node whose UART sysfs does not tell is never offered, since
// only opening it would tell.
std::vector<Interface> FreePorts(const SerialHost& host);
std::vector<Interface> Consoles(const std::string& tap_folder);

// What Wireshark's name for an interface stands for, without looking at the
// host: a console's socket stem and port, or a free port's node name.
std::optional<Interface> ParseValue(const std::string& value);

}  // namespace volmar::extcap
