// Where the device behind an open port stands: there, gone, or back but not
// yet to be opened. The reconnecting port tells each change; the window and
// the command line show it.
#pragma once

#include <cstdint>
#include <string>

#include "link/port/port_advice.h"
#include "link/port/port_error.h"

namespace volmar {

enum class Connection : uint8_t {
  Connected,  // the device is there (again)
  Gone,       // the device vanished; looked for about once a second
  Held,       // the device is back but cannot be opened yet: busy, or root only
};

// Where a port's device stands, as told when that changes.
struct ConnectionState {
  Connection connection = Connection::Connected;
  // Gone: how the device was lost, or why it did not open at the last try;
  // Held: why it did not open (Busy, PermissionDenied).
  PortStatus reason;
  std::string device;     // the device, as the port's provider names it
  uint32_t retry_ms = 0;  // Gone, Held: the pause before the next try; 0 for none
  // Held for longer than the device's pause for its permissions and probes:
  // no longer a passing state.
  bool lasting = false;
  // Connected: an adapter without a serial number, found again in another
  // socket: the USB paths it was known at and is at now; empty otherwise.
  std::string moved_from;
  std::string moved_to;
  // Gone, Held: the program that most likely took the device, by what it is.
  LikelyHolder likely_holder = LikelyHolder::None;
};

}  // namespace volmar
