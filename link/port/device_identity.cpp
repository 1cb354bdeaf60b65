/*
 * Finds a remembered serial device again in a fresh scan. FindDevice filters the USB ports of the
 * scan by different sets of conditions, and Decide turns each resulting list into an outcome,
 * taking a port only when it is the sole one that fits. With a serial number, the count of
 * distinct USB paths picks the rule; without one, the old socket is tried before the others.
 * Nothing is kept between calls.
 */
#include "link/port/device_identity.h"

#include <algorithm>
#include <iterator>

namespace volmar {
namespace {

bool SameModel(const UsbFacts& a, const UsbFacts& b) {
  return a.vendor_id == b.vendor_id && a.product_id == b.product_id;
}

bool SameSerial(const UsbFacts& a, const UsbFacts& b) {
  return SameModel(a, b) && a.serial == b.serial;
}

bool SamePlace(const UsbFacts& a, const UsbFacts& b) {
  return SameModel(a, b) && a.usb_path == b.usb_path;
}

template <typename Fits>
std::vector<const SerialPortFacts*> Ports(const SerialPortScan& scan, Fits fits) {
  // The pointers lead into the scan's own ports, so the scan must outlive the list and stay
  // unchanged meanwhile.
  std::vector<const SerialPortFacts*> found;
  for (const SerialPortFacts& port : scan.ports)
    if (port.usb && fits(port.usb_facts)) found.push_back(&port);
  return found;
}

DeviceMatch Decide(const std::vector<const SerialPortFacts*>& fitting) {
  if (fitting.empty()) return {};
  if (fitting.size() == 1) return {MatchOutcome::Found, fitting.front()->path, {}, false};
  DeviceMatch match{MatchOutcome::Ambiguous, {}, {}, false};
  for (const SerialPortFacts* port : fitting) match.matches.push_back(port->path);
  return match;
}

}  // namespace

DeviceIdentity IdentityOf(const SerialPortFacts& facts) {
  return {facts.path, facts.usb, facts.usb ? facts.usb_facts : UsbFacts{}};
}

DeviceMatch FindDevice(const DeviceIdentity& identity, const SerialPortScan& scan, Moves moves) {
  // The scan is not consulted here, so Found does not prove that the device is present; only
  // opening the path shows that.
  if (!identity.usb) return {MatchOutcome::Found, identity.path, {}, false};
  const UsbFacts& wanted = identity.usb_facts;
  const auto same_interface = [&](const UsbFacts& usb) {
    return usb.interface_number == wanted.interface_number && usb.port_number == wanted.port_number;
  };

  if (!wanted.serial.empty()) {
    // The serial number decides while no two adapters present share it; one
    // adapter with several ports shares it among its interfaces.
    const auto by_serial =
        Ports(scan, [&](const UsbFacts& usb) { return SameSerial(usb, wanted); });
    const auto places = [&] {
      std::vector<std::string> distinct;
      std::transform(by_serial.begin(), by_serial.end(), std::back_inserter(distinct),
                     [](const SerialPortFacts* port) { return port->usb_facts.usb_path; });
      // std::unique drops only neighbouring duplicates, hence the sort. Two ports of one adapter
      // at path 1-2 count as one place; a twin at 1-3 makes it two.
      std::sort(distinct.begin(), distinct.end());
      return std::unique(distinct.begin(), distinct.end()) - distinct.begin();
    }();
    // The USB path is not compared here, so the adapter is followed into any socket, even under
    // Moves::NotAllowed, and moved stays false. With no place at all, the result is Absent.
    if (places <= 1) {
      return Decide(Ports(scan, [&](const UsbFacts& usb) {
        return SameSerial(usb, wanted) && same_interface(usb);
      }));
    }
    // Adapters sharing a serial number: where it was plugged in decides, and
    // when none is there it cannot be told which of them it is.
    const DeviceMatch at_place = Decide(Ports(scan, [&](const UsbFacts& usb) {
      return SameSerial(usb, wanted) && SamePlace(usb, wanted) && same_interface(usb);
    }));
    if (at_place.outcome != MatchOutcome::Absent) return at_place;
    return Decide(Ports(
        scan, [&](const UsbFacts& usb) { return SameSerial(usb, wanted) && same_interface(usb); }));
  }
  const DeviceMatch at_place = Decide(Ports(scan, [&](const UsbFacts& usb) {
    // An adapter that has a serial number is a different one, even in the same socket.
    return usb.serial.empty() && SamePlace(usb, wanted) && same_interface(usb);
  }));
  // An Ambiguous result also ends the search here; only Absent leads on to the other sockets.
  if (at_place.outcome != MatchOutcome::Absent || moves == Moves::NotAllowed) return at_place;
  // Nothing tells two such adapters apart: only a single one is taken.
  DeviceMatch elsewhere = Decide(Ports(scan, [&](const UsbFacts& usb) {
    return usb.serial.empty() && SameModel(usb, wanted) && same_interface(usb);
  }));
  elsewhere.moved = elsewhere.ok();
  return elsewhere;
}

std::string DeviceMatchText(const DeviceMatch& match) {
  switch (match.outcome) {
    case MatchOutcome::Found:
      return "found at " + match.path;
    case MatchOutcome::Absent:
      return "not present";
    case MatchOutcome::Ambiguous: {
      std::string text = std::to_string(match.matches.size()) + " devices fit, none is taken:";
      for (const std::string& path : match.matches) text += ' ' + path;
      return text;
    }
  }
  return {};
}

}  // namespace volmar
