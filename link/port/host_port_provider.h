// The console's "com1:" and "com2:" on the host: the first and second of the
// host's serial ports present when the port is opened, in the order of
// ScanSerialPorts. Nothing else chooses them: no option, file or environment
// variable is read.
#pragma once

#include <string_view>

#include "link/clock.h"
#include "link/port/port.h"
#include "link/port/serial_discovery.h"

namespace volmar {

class HostPortProvider final : public PortProvider {
 public:
  explicit HostPortProvider(Clock& clock, SerialHost host = {})
      : clock_(clock), host_(std::move(host)) {}
  // "com1:" and "com2:" by the mapping; a path ("/dev/ttyUSB0", anything
  // with a slash) as it stands; any other name as one of /dev/serial/by-id. A port opened by the
  // mapping is found again by its identity (reopen), one given by path or
  // name at that path or name.
  OpenedPort Open(std::string_view name) override;

 private:
  Clock& clock_;
  SerialHost host_;
};

}  // namespace volmar
