// Facts come from sysfs as the kernel writes them: no table of vendor ids is
// kept here, and nothing but the on-board nodes is opened to look.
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
#include <optional>
#include <tuple>
#include <vector>

namespace volmar {
namespace {

namespace fs = std::filesystem;

enum class Kind : uint8_t { OnBoard, Usb, Cdc, Other };

struct NodeName {
  Kind kind = Kind::Other;
  long number = -1;  // the number after the prefix; -1 when there is none
};

std::optional<long> Number(std::string_view digits) {
  long value = 0;
  if (digits.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

NodeName ParseName(std::string_view name) {
  constexpr std::pair<std::string_view, Kind> kPrefixes[] = {
      {"ttyUSB", Kind::Usb}, {"ttyACM", Kind::Cdc}, {"ttyS", Kind::OnBoard}};
  for (const auto& [prefix, kind] : kPrefixes) {
    if (name.substr(0, prefix.size()) != prefix) continue;
    if (const auto number = Number(name.substr(prefix.size()))) return {kind, *number};
  }
  return {};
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
  NodeName node;
};

bool TakenBefore(const Found& a, const Found& b) {
  const bool a_board = a.node.kind == Kind::OnBoard;
  const bool b_board = b.node.kind == Kind::OnBoard;
  if (a_board != b_board) return a_board;
  if (a_board) return a.node.number < b.node.number;
  // An adapter whose USB device could not be found goes after those placed.
  const auto key = [](const Found& f) {
    return std::make_tuple(!f.facts.usb, UsbPlace(f.facts.usb_facts),
                           f.facts.usb_facts.interface_number, f.node.kind, f.node.number,
                           f.facts.name);
  };
  return key(a) < key(b);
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

SerialPortScan ScanSerialPorts(const SerialHost& host) {
  std::error_code error;
  const fs::path sys_root = fs::weakly_canonical(host.sys, error);
  const fs::path classes = fs::path(host.sys) / "class" / "tty";
  std::vector<Found> found;
  std::vector<Found> other;
  for (const auto& entry : fs::directory_iterator(classes, error)) {
    std::error_code device_error;
    const fs::path device = fs::canonical(entry.path() / "device", device_error);
    if (device_error) continue;  // no device link: a virtual terminal, never a port
    Found port;
    port.facts.name = entry.path().filename().string();
    port.facts.path = (fs::path(host.dev) / port.facts.name).string();
    port.node = ParseName(port.facts.name);
    std::error_code driver_error;
    port.facts.driver = fs::read_symlink(device / "driver", driver_error).filename().string();
    ReadUsbFacts(device, sys_root, port.facts);
    (port.node.kind == Kind::Other ? other : found).push_back(std::move(port));
  }
  std::sort(found.begin(), found.end(), TakenBefore);
  std::sort(other.begin(), other.end(),
            [](const Found& a, const Found& b) { return a.facts.name < b.facts.name; });
  FindByIdNames(host.dev, found);

  SerialPortScan scan;
  for (Found& port : found) {
    if (!Exists(port.facts.path)) {
      scan.passed_over.push_back({std::move(port.facts), PassReason::NoNode, ENOENT});
      continue;
    }
    if (port.node.kind == Kind::OnBoard) {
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
  for (Found& port : other)
    scan.passed_over.push_back({std::move(port.facts), PassReason::OtherKind});
  return scan;
}

}  // namespace volmar
