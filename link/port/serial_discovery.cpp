// Facts come from sysfs as the kernel writes them: no table of vendor ids or
// node names is kept here, and nothing is opened to look but an on-board node
// whose sysfs entry does not tell its UART.
#include "link/port/serial_discovery.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <tuple>
#include <vector>

namespace volmar {
namespace {

namespace fs = std::filesystem;

// What sysfs says a node is; the order of the values is the mapping's.
enum class Kind : uint8_t {
  OnBoard,     // the serial core's `type` says a UART is there (or none: a placeholder)
  Adapter,     // a USB ancestor
  Unverified,  // an on-board node whose `type` cannot be read: opened to ask
  Other,
};

std::optional<long> Number(std::string_view digits) {
  long value = 0;
  if (digits.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A node's name as prefix and number, so that ttyS10 comes after ttyS9.
std::pair<std::string, long> NameOrder(const std::string& name) {
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  return {name.substr(0, digits), Number(std::string_view(name).substr(digits)).value_or(-1)};
}

// A sysfs attribute's first line; empty when it cannot be read.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

bool Within(const fs::path& path, const fs::path& root) {
  const auto [root_end, path_end] =
      std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

// The USB interface and device above a port's sysfs device, when there is one.
void ReadUsbFacts(const fs::path& device, const fs::path& sys_root, SerialPortFacts& facts) {
  for (fs::path dir = device; dir.has_relative_path() && Within(dir, sys_root) && dir != sys_root;
       dir = dir.parent_path()) {
    // The usb-serial port level, below the interface.
    if (facts.usb_facts.interface_number < 0 && Exists(dir / "port_number"))
      facts.usb_facts.port_number =
          static_cast<int>(Number(Attribute(dir / "port_number")).value_or(-1));
    if (facts.usb_facts.interface_number < 0 && Exists(dir / "bInterfaceNumber")) {
      const std::string text = Attribute(dir / "bInterfaceNumber");
      int number = -1;
      std::from_chars(text.data(), text.data() + text.size(), number, 16);
      facts.usb_facts.interface_number = number;
    }
    if (!Exists(dir / "idVendor")) continue;
    facts.usb = true;
    facts.usb_facts.vendor_id = Attribute(dir / "idVendor");
    facts.usb_facts.product_id = Attribute(dir / "idProduct");
    facts.usb_facts.manufacturer = Attribute(dir / "manufacturer");
    facts.usb_facts.product = Attribute(dir / "product");
    facts.usb_facts.serial = Attribute(dir / "serial");
    facts.usb_facts.usb_path = dir.filename().string();
    facts.usb_facts.built_in = Attribute(dir / "removable") == "fixed";
    return;
  }
}

// The order of adapters: bus, then the port chain hub by hub, then the
// interface. "1-2.10" comes after "1-2.9".
std::vector<long> UsbPlace(const UsbFacts& usb) {
  std::vector<long> place;
  std::string_view rest = usb.usb_path;
  const size_t dash = rest.find('-');
  place.push_back(Number(rest.substr(0, dash)).value_or(-1));
  rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
  while (!rest.empty()) {
    const size_t dot = rest.find('.');
    place.push_back(Number(rest.substr(0, dot)).value_or(-1));
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  return place;
}

struct Found {
  SerialPortFacts facts;
  Kind kind = Kind::Other;
  bool uart_present = false;  // OnBoard: sysfs `type` is not 0 (PORT_UNKNOWN)
};

bool TakenBefore(const Found& a, const Found& b) {
  const auto key = [](const Found& f) {
    const bool adapter = f.kind == Kind::Adapter;
    const UsbFacts& usb = f.facts.usb_facts;
    return std::make_tuple(f.kind, adapter && usb.built_in,
                           adapter ? UsbPlace(usb) : std::vector<long>{},
                           adapter ? usb.interface_number : -1, adapter ? usb.port_number : -1,
                           NameOrder(f.facts.name));
  };
  return key(a) < key(b);
}

// The lines the kernel writes its console to: never one of the console's ports.
std::vector<std::string> ConsoleLines(const fs::path& sys) {
  std::ifstream in(sys / "class" / "tty" / "console" / "active");
  std::vector<std::string> names;
  for (std::string name; in >> name;) names.push_back(name);
  return names;
}

// What sysfs says the node of the class entry `entry` is.
void Classify(const fs::path& entry, Found& port) {
  if (port.facts.usb) {
    port.kind = Kind::Adapter;
    return;
  }
  // The serial core's attributes sit on the tty's own entry.
  const std::string type = Exists(entry / "type") ? Attribute(entry / "type") : std::string();
  if (const std::optional<long> number = Number(type)) {
    port.kind = Kind::OnBoard;
    port.uart_present = *number != PORT_UNKNOWN;
  } else if (Exists(entry / "type") || Exists(entry / "uartclk") ||
             NameOrder(port.facts.name).first == "ttyS") {
    port.kind = Kind::Unverified;
  }
}

void FindByIdNames(const std::string& dev, std::vector<Found>& found) {
  const fs::path directory = fs::path(dev) / "serial" / "by-id";
  std::error_code error;
  std::vector<std::pair<std::string, fs::path>> links;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    std::error_code link_error;
    const fs::path target = fs::read_symlink(entry.path(), link_error);
    if (link_error) continue;
    const fs::path resolved = target.is_absolute() ? target : directory / target;
    links.emplace_back(entry.path().filename().string(), resolved.lexically_normal());
  }
  std::sort(links.begin(), links.end());
  for (Found& port : found) {
    const fs::path node = fs::path(port.facts.path).lexically_normal();
    for (const auto& [name, resolved] : links)
      if (resolved == node) port.facts.by_id.push_back(name);
  }
}

}  // namespace

UartProbeResult ProbeUart(const std::string& path) {
  // Read-only and non-blocking: no carrier wait, and TIOCGSERIAL needs no more.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    const bool guarded = error == EACCES || error == EPERM || error == EBUSY;
    return {guarded ? UartAnswer::Guarded : UartAnswer::NotOpened, error};
  }
  UartProbeResult result;
  serial_struct serial{};
  if (!::isatty(descriptor)) {
    result = {UartAnswer::NotATerminal, errno};
  } else if (::ioctl(descriptor, TIOCGSERIAL, &serial) != 0) {
    result = {UartAnswer::TerminalDevice, errno};
  } else if (serial.type == PORT_UNKNOWN) {
    result = {UartAnswer::Placeholder, 0};
  }
  ::close(descriptor);
  return result;
}

SerialPortScan ScanSerialPorts(const SerialHost& host, ScanScope scope) {
  std::error_code error;
  const fs::path sys_root = fs::weakly_canonical(host.sys, error);
  const fs::path classes = fs::path(host.sys) / "class" / "tty";
  const std::vector<std::string> console = ConsoleLines(host.sys);
  std::vector<Found> found;
  for (const auto& entry : fs::directory_iterator(classes, error)) {
    std::error_code device_error;
    const fs::path device = fs::canonical(entry.path() / "device", device_error);
    if (device_error) continue;  // no device link: a virtual terminal, never a port
    Found port;
    port.facts.name = entry.path().filename().string();
    port.facts.path = (fs::path(host.dev) / port.facts.name).string();
    ReadUsbFacts(device, sys_root, port.facts);
    if (scope == ScanScope::AdaptersOnly && !port.facts.usb) continue;
    std::error_code driver_error;
    port.facts.driver = fs::read_symlink(device / "driver", driver_error).filename().string();
    Classify(entry.path(), port);
    found.push_back(std::move(port));
  }
  std::sort(found.begin(), found.end(), TakenBefore);
  FindByIdNames(host.dev, found);

  SerialPortScan scan;
  std::vector<PassedOverPort> other;
  for (Found& port : found) {
    if (std::find(console.begin(), console.end(), port.facts.name) != console.end()) {
      scan.passed_over.push_back({std::move(port.facts), PassReason::SystemConsole});
      continue;
    }
    if (port.kind == Kind::Other) {
      other.push_back({std::move(port.facts), PassReason::OtherKind});
      continue;
    }
    if (port.kind == Kind::OnBoard && !port.uart_present) {
      scan.passed_over.push_back({std::move(port.facts), PassReason::Placeholder});
      continue;
    }
    if (!Exists(port.facts.path)) {
      scan.passed_over.push_back({std::move(port.facts), PassReason::NoNode, ENOENT});
      continue;
    }
    if (port.kind == Kind::Unverified) {
      const UartProbeResult probed = host.probe(port.facts.path);
      PassReason reason = PassReason::Placeholder;
      switch (probed.answer) {
        case UartAnswer::Present:
        case UartAnswer::TerminalDevice:
        case UartAnswer::Guarded:
          scan.ports.push_back(std::move(port.facts));
          continue;
        case UartAnswer::Placeholder:
          break;
        case UartAnswer::NotATerminal:
          reason = PassReason::NotATerminal;
          break;
        case UartAnswer::NotOpened:
          reason = PassReason::NotOpened;
          break;
      }
      scan.passed_over.push_back({std::move(port.facts), reason, probed.system_error});
      continue;
    }
    scan.ports.push_back(std::move(port.facts));
  }
  std::move(other.begin(), other.end(), std::back_inserter(scan.passed_over));
  return scan;
}

}  // namespace volmar
