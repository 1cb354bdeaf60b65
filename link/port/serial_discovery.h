// The host's serial ports, found in sysfs and /dev, in the order that maps
// them onto the console's com ports: first the on-board UARTs that sysfs says
// are really there, then USB and CDC adapters by their physical USB path
// (bus, port chain, interface, port of the interface), never by node number,
// so that an adapter keeps its place however the kernel numbered it;
// removable adapters before built-in ones; last the on-board nodes whose
// UART sysfs does not tell, which alone are opened to ask.
//
// What a node is comes from sysfs, never from its name: a USB ancestor makes
// an adapter (ttyUSB, ttyACM, ttyXRUSB, ...), the serial core's attributes
// (`type`, `uartclk`) an on-board UART (ttyS, ttyAMA, ttymxc, ...).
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
// call, asks TIOCGSERIAL for the port type and closes it again. Only for a
// node whose sysfs `type` cannot be read: an open of a real UART raises its
// DTR and RTS lines, and the close drops them.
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

// How much of the host a scan looks at.
enum class ScanScope : uint8_t {
  Everything,
  // Adapters alone, as when looking for one that was unplugged: nothing else
  // is read further, and no node is ever opened.
  AdaptersOnly,
};

// Lists the host's serial ports in the mapping's order. Entries of
// /sys/class/tty without a `device` link (virtual consoles, pseudo-terminals)
// are not serial ports and are not mentioned.
SerialPortScan ScanSerialPorts(const SerialHost& host, ScanScope scope = ScanScope::Everything);

}  // namespace volmar
