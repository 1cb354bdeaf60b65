#include "link/port/host_port_provider.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "link/port/com_port.h"
#include "link/port/device_identity.h"
#include "link/port/posix_port.h"

namespace volmar {

struct HostPortProvider::Holdings {
  std::array<std::optional<DeviceIdentity>, 2> held;
  std::optional<DeviceIdentity>& of(ComPort port) { return held[port == ComPort::Com1 ? 0 : 1]; }
};

namespace {

using Holdings = HostPortProvider::Holdings;

// The node where the device `identity` is now, at its own place only: a
// device the other com port holds is never searched for in other sockets.
std::string NodeOf(const std::optional<DeviceIdentity>& identity, const SerialPortScan& scan) {
  if (!identity) return {};
  const DeviceMatch match = FindDevice(*identity, scan, Moves::NotAllowed);
  return match.ok() ? match.path : std::string();
}

// Takes the device that the com port `holder` holds out of the scan and
// names it first among those passed over.
void SetAside(SerialPortScan& scan, const std::string& node, ComPort holder) {
  for (auto port = scan.ports.begin(); port != scan.ports.end(); ++port) {
    if (port->path != node) continue;
    const PassReason reason = holder == ComPort::Com1 ? PassReason::IsCom1 : PassReason::IsCom2;
    scan.passed_over.insert(scan.passed_over.begin(), {std::move(*port), reason});
    scan.ports.erase(port);
    return;
  }
}

// Looks for an adapter among the adapters present, never opening anything
// else, and opens it; `port` is the com port it belongs to, none for a port
// named by path.
OpenedPort Reopen(const SerialHost& host, Clock& clock, const std::shared_ptr<Holdings>& holdings,
                  std::optional<ComPort> port, const DeviceIdentity& identity) {
  SerialPortScan scan = ScanSerialPorts(host, ScanScope::AdaptersOnly);
  if (port) {
    const ComPort other = OtherPort(*port);
    SetAside(scan, NodeOf(holdings->of(other), scan), other);
  }
  const DeviceMatch match = FindDevice(identity, scan);
  OpenedPort opened;
  DeviceIdentity now = identity;
  switch (match.outcome) {
    case MatchOutcome::Found:
      opened = PosixPort::OpenDevice(match.path, clock, host.lock_directory);
      for (const SerialPortFacts& facts : scan.ports)
        if (facts.path == match.path) opened.facts = facts;
      if (opened.facts) now = IdentityOf(*opened.facts);
      if (match.moved) opened.moved_from = identity.usb_facts.usb_path;
      if (opened.port && port) holdings->of(*port) = now;
      break;
    case MatchOutcome::Absent:
      opened.device = identity.path;
      opened.status = {PortError::Missing, ENOENT};
      break;
    case MatchOutcome::Ambiguous:
      opened.device = identity.path;
      opened.status = {PortError::Ambiguous, 0};
      for (const SerialPortFacts& facts : scan.ports)
        for (const std::string& path : match.matches)
          if (facts.path == path) opened.passed_over.push_back({facts, PassReason::Ambiguous});
      break;
  }
  opened.reopen = [host, &clock, holdings, port, now] {
    return Reopen(host, clock, holdings, port, now);
  };
  return opened;
}

// The port of `scan` whose node is the one `path` leads to.
const SerialPortFacts* PortAt(const SerialPortScan& scan, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path node = fs::canonical(path, error);
  if (error) return nullptr;
  for (const SerialPortFacts& port : scan.ports) {
    std::error_code port_error;
    if (fs::canonical(port.path, port_error) == node && !port_error) return &port;
  }
  return nullptr;
}

}  // namespace

HostPortProvider::HostPortProvider(Clock& clock, SerialHost host)
    : clock_(clock), host_(std::move(host)), holdings_(std::make_shared<Holdings>()) {}

HostPortProvider::~HostPortProvider() = default;

OpenedPort HostPortProvider::Open(std::string_view name) {
  if (const std::optional<ComPort> port = ComPortNamed(name)) return OpenComPort(*port);
  return OpenNamed(name);
}

size_t HostPortProvider::ChooseComPort(ComPort port, SerialPortScan& scan) const {
  const ComPort other = OtherPort(port);
  if (const std::string held = NodeOf(holdings_->of(other), scan); !held.empty()) {
    // The other com port's device is out of the count: this one takes the
    // first of the rest, whatever was plugged in since.
    SetAside(scan, held, other);
    return 0;
  }
  if (port == ComPort::Com2 && !scan.ports.empty()) {
    // "com2:" tells which port "com1:" takes, so that the operator sees why
    // the only adapter is not "com2:".
    scan.passed_over.insert(scan.passed_over.begin(), {scan.ports.front(), PassReason::IsCom1});
  }
  return port == ComPort::Com1 ? 0 : 1;
}

std::optional<SerialPortFacts> HostPortProvider::DeviceFor(std::string_view name) {
  const std::optional<ComPort> port = ComPortNamed(name);
  if (!port) return std::nullopt;
  // Opening an on-board node to ask for its UART raises its modem lines: a
  // look at the menu must not.
  SerialHost unopened = host_;
  unopened.probe = [](const std::string&) { return UartProbeResult{UartAnswer::Guarded, 0}; };
  SerialPortScan scan = ScanSerialPorts(unopened);
  const size_t index = ChooseComPort(*port, scan);
  if (index >= scan.ports.size()) return std::nullopt;
  return scan.ports[index];
}

OpenedPort HostPortProvider::OpenComPort(ComPort port) {
  SerialPortScan scan = ScanSerialPorts(host_);
  const size_t index = ChooseComPort(port, scan);
  if (index >= scan.ports.size()) {
    OpenedPort none{nullptr, {PortError::Missing, ENOENT}};
    none.passed_over = std::move(scan.passed_over);
    return none;
  }
  const SerialPortFacts& chosen = scan.ports[index];
  OpenedPort opened = PosixPort::OpenDevice(chosen.path, clock_, host_.lock_directory);
  const DeviceIdentity identity = IdentityOf(chosen);
  if (opened.port) holdings_->of(port) = identity;
  // An on-board port is the same device when its path opens again.
  if (identity.usb) {
    opened.reopen = [host = host_, &clock = clock_, holdings = holdings_, port, identity] {
      return Reopen(host, clock, holdings, port, identity);
    };
  }
  opened.facts = chosen;
  opened.passed_over = std::move(scan.passed_over);
  return opened;
}

OpenedPort HostPortProvider::OpenNamed(std::string_view name) {
  std::string path(name);
  if (name.find('/') == std::string_view::npos) {
    std::error_code error;
    const std::string by_id = host_.dev + "/serial/by-id/" + path;
    const std::string by_path = host_.dev + "/serial/by-path/" + path;
    path = std::filesystem::exists(by_path, error) && !std::filesystem::exists(by_id, error)
               ? by_path
               : by_id;
  }
  OpenedPort opened = PosixPort::OpenDevice(path, clock_, host_.lock_directory);
  // An adapter is found again by what it is, not by a node number that a
  // replugged adapter may not get back, nor by a name another may take.
  const SerialPortScan scan = ScanSerialPorts(host_, ScanScope::AdaptersOnly);
  if (const SerialPortFacts* adapter = PortAt(scan, path)) {
    opened.facts = *adapter;
    opened.reopen = [host = host_, &clock = clock_, holdings = holdings_,
                     identity = IdentityOf(*adapter)] {
      return Reopen(host, clock, holdings, std::nullopt, identity);
    };
  }
  return opened;
}

}  // namespace volmar
