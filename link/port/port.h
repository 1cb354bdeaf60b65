// A serial port as the link uses it: the few calls the exchange relies on.
// Implementations: PosixPort (devices and pseudo-terminals) and the simulated
// terminal's in-memory line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/port/port_error.h"
#include "link/port/serial_port_facts.h"

namespace volmar {

class Port {
 public:
  virtual ~Port() = default;
  // Reads the current line settings and writes them back with 8 data bits,
  // no parity, one stop bit at `baud`. SettingsRefused when either step fails.
  virtual PortStatus Configure(uint32_t baud) = 0;
  // Number of received bytes waiting; 0 when the port cannot be asked.
  virtual size_t Waiting() = 0;
  // Takes up to `count` waiting bytes without blocking. Returns the number
  // taken, or -1 when the read fails.
  virtual long Read(uint8_t* data, size_t count) = 0;
  // Sends `count` bytes and returns once they have left the port (bounded by
  // their line time plus a margin, so a held line cannot hang the caller).
  // WriteFailed when they did not all leave in that time.
  virtual PortStatus Write(const uint8_t* data, size_t count) = 0;
  // Why the device behind the port is gone for good (unplugged, hung up); ok
  // while it is there. Once gone, every call fails at once: Configure and
  // Write with Gone, Waiting with 0, Read with -1.
  virtual PortStatus Lost() const { return {}; }
};

// A port just opened, or why none could be.
struct OpenedPort {
  std::unique_ptr<Port> port;
  PortStatus status;
  std::string device;  // the device behind the name; empty when none
  // How to find and open the same device again after it vanished; empty when
  // the provider cannot.
  std::function<OpenedPort()> reopen;
  // What the device is, when the provider found it among the host's ports.
  std::optional<SerialPortFacts> facts;
  // The host's serial nodes passed over on the way to this one, or to none.
  std::vector<PassedOverPort> passed_over;
  // An adapter without a serial number found in another socket: the USB
  // path it was known at (`facts` tell the new one); empty otherwise.
  std::string moved_from;
};

// Opens the console's com ports by name (com_port.h).
class PortProvider {
 public:
  virtual ~PortProvider() = default;
  // Opens the named port exclusively for reading and writing; no port, and
  // the reason, when it does not exist, is no terminal, is held by another
  // program or may not be opened.
  virtual OpenedPort Open(std::string_view name) = 0;
  // The device that opening `name` would take now, found without opening
  // any device; none when there is none or the provider cannot tell.
  virtual std::optional<SerialPortFacts> DeviceFor(std::string_view /*name*/) {
    return std::nullopt;
  }
};

}  // namespace volmar
