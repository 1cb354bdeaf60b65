#include "link/port/host_port_provider.h"

#include <cerrno>

#include "link/port/device_identity.h"
#include "link/port/posix_port.h"

namespace volmar {
namespace {

OpenedPort OpenPath(const SerialHost& host, Clock& clock, const std::string& path) {
  OpenedPort opened;
  opened.device = path;
  opened.port = PosixPort::Open(path, clock, &opened.status, host.lock_directory);
  opened.reopen = [host, &clock, path] { return OpenPath(host, clock, path); };
  return opened;
}

// Rescans only for an adapter: an on-board port is the same device when its
// path opens as a terminal again, and probing the on-board nodes every time
// would open them all.
OpenedPort OpenIdentity(const SerialHost& host, Clock& clock, const DeviceIdentity& identity) {
  OpenedPort opened;
  if (!identity.usb) {
    opened = OpenPath(host, clock, identity.path);
  } else {
    const SerialPortScan scan = ScanSerialPorts(host);
    const DeviceMatch match = FindDevice(identity, scan);
    switch (match.outcome) {
      case MatchOutcome::Found:
        opened = OpenPath(host, clock, match.path);
        for (const SerialPortFacts& port : scan.ports)
          if (port.path == match.path) opened.facts = port;
        break;
      case MatchOutcome::Absent:
        opened.device = identity.path;
        opened.status = {PortError::Missing, ENOENT};
        break;
      case MatchOutcome::Ambiguous:
        opened.device = identity.path;
        opened.status = {PortError::Ambiguous, 0};
        for (const SerialPortFacts& port : scan.ports)
          for (const std::string& path : match.matches)
            if (port.path == path) opened.passed_over.push_back({port, PassReason::Ambiguous});
        break;
    }
  }
  opened.reopen = [host, &clock, identity] { return OpenIdentity(host, clock, identity); };
  return opened;
}

}  // namespace

OpenedPort HostPortProvider::Open(std::string_view name) {
  const bool com1 = name == "com1:";
  if (!com1 && name != "com2:") {
    const std::string path = name.find('/') != std::string_view::npos
                                 ? std::string(name)
                                 : host_.dev + "/serial/by-id/" + std::string(name);
    return OpenPath(host_, clock_, path);
  }
  SerialPortScan scan = ScanSerialPorts(host_);
  const size_t index = com1 ? 0 : 1;
  // "com2:" tells which port "com1:" took, so that the operator sees why
  // the only adapter is not "com2:".
  if (!com1 && !scan.ports.empty())
    scan.passed_over.insert(scan.passed_over.begin(), {scan.ports.front(), PassReason::IsCom1});
  if (index >= scan.ports.size()) {
    OpenedPort none{nullptr, {PortError::Missing, ENOENT}};
    none.passed_over = std::move(scan.passed_over);
    return none;
  }
  const SerialPortFacts& chosen = scan.ports[index];
  OpenedPort opened = OpenPath(host_, clock_, chosen.path);
  opened.reopen = [host = host_, &clock = clock_, identity = IdentityOf(chosen)] {
    return OpenIdentity(host, clock, identity);
  };
  opened.facts = chosen;
  opened.passed_over = std::move(scan.passed_over);
  return opened;
}

}  // namespace volmar
