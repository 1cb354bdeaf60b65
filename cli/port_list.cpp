/*
 * Lists the machine's serial ports with their drivers, USB facts and the processes that hold them,
 * as text or as one line of JSON. ListPorts scans once, asks HoldersOf about each port found, and
 * gives both results to WriteText or WriteJson. The two lists run in parallel: held[i] belongs to
 * scan.ports[i], and the same index decides which port is called com1: or com2:, so neither may be
 * sorted or filtered alone.
 */
#include "cli/port_list.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/messages.h"
#include "link/port/com_port.h"
#include "link/port/lock_file.h"
#include "link/port/port_holders.h"

namespace volmar::cli {
namespace {

struct Holders {
  // 0 when no owner is found through a lock file; lock_file then stays empty.
  long lock_owner = 0;  // by a lock file
  std::string lock_file;
  std::vector<long> processes;  // by an open descriptor
};

Holders HoldersOf(const SerialHost& host, const std::string& path) {
  Holders holders;
  holders.lock_owner = LockFileOwner(host.lock_directory, path);
  if (holders.lock_owner != 0) holders.lock_file = host.lock_directory + '/' + LockFileName(path);
  holders.processes = ProcessesHolding(host.proc, path);
  return holders;
}

// A by-id name made without a serial number: udev gives every adapter of
// that kind the same one, and keeps the last plugged in.
bool ByIdNameShared(const SerialPortFacts& port) {
  return port.usb && port.usb_facts.serial.empty();
}

// Only the first two ports have a name. For the rest the empty string becomes blanks in the text
// and null in the JSON.
const char* NameAt(size_t index) {
  return index == 0 ? PortName(ComPort::Com1) : index == 1 ? PortName(ComPort::Com2) : "";
}

std::string UsbText(const UsbFacts& usb) {
  std::string names;
  // Each name brings its own leading blank, so %3 follows the product id directly and a missing
  // name leaves no gap: 1a2b:3c4d Maker Cable, or just 1a2b:3c4d.
  for (const std::string& name : {usb.manufacturer, usb.product})
    if (!name.empty()) names += ' ' + name;
  const std::string serial =
      usb.serial.empty() ? _("no serial number") : Fill(_("serial number %1"), {usb.serial});
  return Fill(_("%1:%2%3, %4, at %5 interface %6"),
              {usb.vendor_id, usb.product_id, names, serial, usb.usb_path,
               std::to_string(usb.interface_number)});
}

void WriteText(const SerialPortScan& scan, const std::vector<Holders>& held, std::ostream& out) {
  constexpr const char* kIndent = "      ";
  if (scan.ports.empty()) out << _("No serial ports.") << '\n';
  for (size_t i = 0; i < scan.ports.size(); ++i) {
    const SerialPortFacts& port = scan.ports[i];
    // Pads the name to six characters: a five-character name gets one blank, no name gets six. The
    // subtraction is unsigned, so a name must not be longer than 6.
    out << NameAt(i) << std::string(6 - std::string(NameAt(i)).size(), ' ') << port.path << '\n';
    if (!port.driver.empty()) out << kIndent << Fill(_("driver: %1"), {port.driver}) << '\n';
    if (port.usb) out << kIndent << Fill(_("USB: %1"), {UsbText(port.usb_facts)}) << '\n';
    for (const std::string& id : port.by_id) out << kIndent << Fill(_("by-id: %1"), {id}) << '\n';
    if (!port.by_id.empty() && ByIdNameShared(port)) {
      out << kIndent
          << _("warning: the adapter has no serial number, so another of its kind gets the "
               "same by-id name; name it by its by-path name instead")
          << '\n';
    }
    if (held[i].lock_owner != 0) {
      out << kIndent
          << Fill(_("held by process %1, by its lock file %2"),
                  {std::to_string(held[i].lock_owner), held[i].lock_file})
          << '\n';
    }
    // Open descriptors are told apart from the lock file, so a process found both ways appears
    // twice.
    for (const long process : held[i].processes)
      out << kIndent << Fill(_("held by process %1"), {std::to_string(process)}) << '\n';
  }
  if (!scan.passed_over.empty()) out << _("Passed over:") << '\n';
  for (const PassedOverPort& port : scan.passed_over) {
    out << kIndent << port.facts.path << ": " << _(PassReasonText(port.reason));
    if (port.reason == PassReason::NotOpened)
      out << " (" << std::generic_category().message(port.system_error) << ')';
    out << '\n';
  }
}

nlohmann::json UsbJson(const UsbFacts& usb) {
  // nlohmann::json makes an object of a list whose elements are all pairs starting with a string.
  // A negative port_number is written as null.
  return {{"vendor_id", usb.vendor_id},
          {"product_id", usb.product_id},
          {"manufacturer", usb.manufacturer},
          {"product", usb.product},
          {"serial", usb.serial},
          {"usb_path", usb.usb_path},
          {"interface", usb.interface_number},
          {"port", usb.port_number < 0 ? nlohmann::json() : nlohmann::json(usb.port_number)}};
}

void WriteJson(const SerialPortScan& scan, const std::vector<Holders>& held, std::ostream& out) {
  nlohmann::json ports = nlohmann::json::array();
  for (size_t i = 0; i < scan.ports.size(); ++i) {
    const SerialPortFacts& port = scan.ports[i];
    const std::string name = NameAt(i);
    // Each port gets the same keys: a missing name, USB adapter or lock file is null, while an
    // empty driver stays an empty string.
    ports.push_back(
        {{"name", name.empty() ? nlohmann::json() : nlohmann::json(name)},
         {"path", port.path},
         {"driver", port.driver},
         {"usb", port.usb ? UsbJson(port.usb_facts) : nlohmann::json()},
         {"by_id", port.by_id},
         {"by_id_shared", !port.by_id.empty() && ByIdNameShared(port)},
         {"lock_file", held[i].lock_owner == 0 ? nlohmann::json()
                                               : nlohmann::json{{"path", held[i].lock_file},
                                                                {"process", held[i].lock_owner}}},
         {"held_by", held[i].processes}});
  }
  nlohmann::json passed_over = nlohmann::json::array();
  std::transform(scan.passed_over.begin(), scan.passed_over.end(), std::back_inserter(passed_over),
                 [](const PassedOverPort& port) {
                   // The reason is a key from PassReasonKey rather than the translated text, so
                   // that it does not change with the language.
                   return nlohmann::json{{"path", port.facts.path},
                                         {"driver", port.facts.driver},
                                         {"reason", PassReasonKey(port.reason)}};
                 });
  out << nlohmann::json{{"ports", ports}, {"passed_over", passed_over}}.dump() << '\n';
}

}  // namespace

ExitCode ListPorts(const SerialHost& host, std::ostream& out, bool json) {
  const SerialPortScan scan = ScanSerialPorts(host);
  std::vector<Holders> held;
  std::transform(scan.ports.begin(), scan.ports.end(), std::back_inserter(held),
                 [&host](const SerialPortFacts& port) { return HoldersOf(host, port.path); });
  if (json) {
    WriteJson(scan, held, out);
  } else {
    WriteText(scan, held, out);
  }
  // Finding no port is no failure: the text says so, the JSON has an empty list, and the exit code
  // stays 0.
  return ExitCode::kPassed;
}

}  // namespace volmar::cli
