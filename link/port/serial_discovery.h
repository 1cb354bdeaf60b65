// The host's serial ports, found in sysfs and /dev, in the order that maps
// them onto "com1:" and "com2:": first the on-board ports (ttyS0, ttyS1, ...)
// where a UART is really there, then USB and CDC adapters (ttyUSB*, ttyACM*)
// by their physical USB path (bus, port chain, interface), never by node
// number, so that an adapter keeps its place however the kernel numbered it.
#pragma once

#include <functional>
#include <string>

#include "link/port/lock_file.h"
#include "link/port/serial_port_facts.h"

namespace volmar {

// What asking an on-board node for its UART told.
enum class UartAnswer : uint8_t {
  Present,      // a UART is there
  Placeholder,  // the driver made the node, but no UART answers behind it
  // A terminal device that keeps no UART settings (a pseudo-terminal bound
  // over the path, some USB drivers): a port all the same.
  TerminalDevice,
  NotATerminal,
  // Not opened: another program holds it, or this user may not open it. It
  // counts as there; opening it later tells the operator why it failed.
  Guarded,
  NotOpened,  // the node is missing, or the system refused for another reason
};

struct UartProbeResult {
  UartAnswer answer = UartAnswer::Present;
  int system_error = 0;
};

// Asks the node at `path` whether a UART is behind it.
using UartProbe = std::function<UartProbeResult(const std::string& path)>;

// Opens the node without waiting for a carrier and without any modem-line
// call, asks TIOCGSERIAL for the port type and closes it again.
UartProbeResult ProbeUart(const std::string& path);

// Where the host's serial ports are looked for. The running program uses the
// system's own; tests hand in a tree in a scratch folder and their own probe.
struct SerialHost {
  std::string sys = "/sys";
  std::string dev = "/dev";
  std::string lock_directory = kLockDirectory;
  std::string proc = "/proc";  // where the processes that hold a port are looked for
  UartProbe probe = ProbeUart;
};

// Lists the host's serial ports in the mapping's order. Entries of
// /sys/class/tty without a `device` link (virtual consoles, pseudo-terminals)
// are not serial ports and are not mentioned.
SerialPortScan ScanSerialPorts(const SerialHost& host);

}  // namespace volmar
