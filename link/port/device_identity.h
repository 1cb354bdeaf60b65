// Recognising the same serial device after it went away and came back. An
// adapter is recognised by what it is and where it is plugged in, never by
// its node number: the kernel gives a replugged adapter the first free
// number, which may be another's old one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/port/serial_port_facts.h"

namespace volmar {

struct DeviceIdentity {
  // An on-board port, or a terminal device bound at a path: the same device
  // is whatever opens as a terminal at that path again.
  std::string path;
  bool usb = false;
  UsbFacts usb_facts;  // for an adapter: vendor, product, serial, USB path, interface
};

DeviceIdentity IdentityOf(const SerialPortFacts& facts);

enum class MatchOutcome : uint8_t {
  Found,
  Absent,     // not among the ports present (yet)
  Ambiguous,  // more than one port present fits; none is taken
};

struct DeviceMatch {
  MatchOutcome outcome = MatchOutcome::Absent;
  std::string path;                  // Found: the node to open
  std::vector<std::string> matches;  // Ambiguous: the nodes that fit
  // Found: an adapter without a serial number, taken in another socket than
  // the one it was known in.
  bool moved = false;
  bool ok() const { return outcome == MatchOutcome::Found; }
};

// Whether an adapter without a serial number that is not at its place may
// be looked for in the other sockets.
enum class Moves : uint8_t { Allowed, NotAllowed };

// Where the device of `identity` is among the ports of `scan`. An adapter
// is known by its USB serial number when it has one that no other adapter
// present shares; otherwise by its physical USB path, vendor and product.
// Within one adapter, the interface and the port of the interface tell its
// ports apart. An adapter without a serial number that is not at its place
// is taken where exactly one port of the scan fits its vendor, product,
// interface and port: it was moved to another socket.
DeviceMatch FindDevice(const DeviceIdentity& identity, const SerialPortScan& scan,
                       Moves moves = Moves::Allowed);

// Why a match found nothing, in English ("2 adapters fit: /dev/ttyUSB0,
// /dev/ttyUSB1").
std::string DeviceMatchText(const DeviceMatch& match);

}  // namespace volmar
