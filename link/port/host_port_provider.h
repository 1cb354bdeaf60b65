// The console's com ports on the host: "com1:" and "com2:" are the first and
// second of the host's serial ports present when the port is opened, in the
// order of ScanSerialPorts. Nothing else chooses them: no option, file or
// environment variable is read. A com port never takes the device the other
// one holds.
#pragma once

#include <memory>
#include <string_view>

#include "link/clock.h"
#include "link/port/com_port.h"
#include "link/port/port.h"
#include "link/port/serial_discovery.h"

namespace volmar {

class HostPortProvider final : public PortProvider {
 public:
  explicit HostPortProvider(Clock& clock, SerialHost host = {});
  ~HostPortProvider() override;

  // A com port by the mapping; a path ("/dev/ttyUSB0", anything with a
  // slash) as it stands; any other name as one of /dev/serial/by-id, or of
  // /dev/serial/by-path when by-id has none. An adapter, however named, is
  // found again by its identity after it was unplugged (reopen); any other
  // device at its path.
  OpenedPort Open(std::string_view name) override;
  // A com port by the same mapping as Open, with the nodes whose UART only
  // opening would tell counted as there: looking opens nothing.
  std::optional<SerialPortFacts> DeviceFor(std::string_view name) override;

  // Which device each com port holds, shared with the ports' reopens.
  struct Holdings;

 private:
  OpenedPort OpenComPort(ComPort port);
  // The place in `scan` of the node `port` takes, past the device the other
  // com port holds; at or past the end when there is none.
  size_t ChooseComPort(ComPort port, SerialPortScan& scan) const;
  OpenedPort OpenNamed(std::string_view name);

  Clock& clock_;
  SerialHost host_;
  std::shared_ptr<Holdings> holdings_;
};

}  // namespace volmar
