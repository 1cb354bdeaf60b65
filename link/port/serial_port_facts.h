// What the host tells of one serial port: its node, its driver and, for a USB
// adapter, the adapter's own identity, all read from sysfs. The operator is
// shown these facts under the set-up box and in `volmar50-cli ports`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace volmar {

// The USB device an adapter port belongs to, and where it is plugged in.
struct UsbFacts {
  std::string vendor_id;     // idVendor, four hex digits ("0403")
  std::string product_id;    // idProduct
  std::string manufacturer;  // empty when the adapter names none
  std::string product;
  std::string serial;  // the adapter's serial number; empty when it has none
  // The physical path: bus and port chain, as the USB device's sysfs name
  // writes it ("1-2.3": bus 1, port 3 of the hub in port 2).
  std::string usb_path;
  int interface_number = -1;  // bInterfaceNumber of the port's interface
  // A usb-serial port's `port_number`: which port of a chip that puts several
  // on one interface; -1 where the driver has no such level (CDC-ACM).
  int port_number = -1;
  bool built_in = false;  // the USB device's `removable` says "fixed": a laptop's modem
};

struct SerialPortFacts {
  std::string name;    // the node's name ("ttyUSB0")
  std::string path;    // the node ("/dev/ttyUSB0")
  std::string driver;  // "serial8250", "port", "ftdi_sio", "cdc_acm"; empty when unbound
  bool usb = false;    // `usb_facts` are filled
  UsbFacts usb_facts;
  std::vector<std::string> by_id;  // names in /dev/serial/by-id that lead to the node
};

// Why a serial node was not taken as one of the host's ports.
enum class PassReason : uint8_t {
  Placeholder,    // an on-board node with no UART behind it
  NoNode,         // sysfs knows the port, but there is no node for it
  NotATerminal,   // the node is there but is no terminal device
  NotOpened,      // the node could not be opened to look (system_error says why)
  OtherKind,      // neither an on-board port nor a USB or CDC adapter
  SystemConsole,  // the system console's line (/sys/class/tty/console/active)
  Ambiguous,      // fits a device sought as well as another port does
  IsCom1,         // the device the console's first port holds
  IsCom2,         // the device the console's second port holds
};

// The reason in a few English words ("no UART behind the node").
const char* PassReasonText(PassReason reason);
// A short English word for JSON ("placeholder").
const char* PassReasonKey(PassReason reason);

struct PassedOverPort {
  SerialPortFacts facts;
  PassReason reason = PassReason::Placeholder;
  int system_error = 0;  // errno behind NotOpened and NotATerminal
};

// Every serial port of the host in the order "com1:", "com2:", ... take them,
// and the nodes passed over on the way.
struct SerialPortScan {
  std::vector<SerialPortFacts> ports;
  std::vector<PassedOverPort> passed_over;
};

}  // namespace volmar
