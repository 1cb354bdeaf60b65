/*
 * Lists the lines that can be captured and turns an interface's name back into what it stands for.
 * ListInterfaces joins two scans: Consoles asks each socket in the tap folder what it serves, and
 * FreePorts filters the host's serial ports. Each entry's value encodes its source, so ParseValue
 * can recover it from the name alone. The names built in the scans and the parsing must therefore
 * change together.
 */
#include "extcap/interface_list.h"

#include <dirent.h>

#include <algorithm>
#include <iterator>

#include "link/port/lock_file.h"
#include "link/port/port_holders.h"
#include "link/tap/tap_client.h"
#include "link/tap/tap_folder.h"
#include "records/port_identity.h"

namespace volmar::extcap {
namespace {

constexpr std::string_view kPrefix = "volmar50-";
// Begins with kPrefix too, so ParseValue has to test for this longer prefix first.
constexpr std::string_view kPortPrefix = "volmar50-port-";

// Letters, digits and underscore only: ttyUSB0 passes, while an empty name or one with a dash or
// slash does not.
bool SafeName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::vector<std::string> SocketStems(const std::string& folder) {
  std::vector<std::string> stems;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return stems;
  while (const dirent* entry = ::readdir(dir)) {
    if (const auto stem = tap::StemOf(entry->d_name)) stems.push_back(*stem);
  }
  ::closedir(dir);
  // readdir gives entries in no set order; sorting keeps the list stable from one run to the next.
  std::sort(stems.begin(), stems.end());
  return stems;
}

std::string LineDisplay(const tap::Description& description, const tap::ServedLine& line) {
  std::string display = description.program + ": " + line.com_port;
  if (line.port == tap::ServedPort::Aux) display += " auxiliary port";
  // A port named by its device (`--port /dev/ttyUSB0`) is named once.
  if (!line.device.empty() && line.device != line.com_port) display += ' ' + line.device;
  if (!line.adapter.empty()) display += " (" + line.adapter + ')';
  return display;
}

// Asks nothing of the node: a node whose UART only opening it would tell is
// passed over.
UartProbeResult NeverOpen(const std::string& /*path*/) {
  return {UartAnswer::NotOpened, 0};
}

}  // namespace

std::vector<Interface> Consoles(const std::string& tap_folder) {
  std::vector<Interface> consoles;
  for (const std::string& stem : SocketStems(tap_folder)) {
    std::string error;
    // A console that left its socket behind, or answers wrongly, is not listed.
    const std::optional<tap::Description> description =
        tap::Describe(tap_folder + '/' + tap::SocketName(stem), &error);
    if (!description) continue;
    // One console yields an entry per line it serves, all sharing its stem and told apart by the
    // port key at the end.
    std::transform(description->lines.begin(), description->lines.end(),
                   std::back_inserter(consoles), [&](const tap::ServedLine& line) {
                     return Interface{
                         Interface::Kind::Console,
                         std::string(kPrefix) + stem + '-' + tap::ServedPortKey(line.port),
                         LineDisplay(*description, line),
                         stem,
                         line.port,
                         {}};
                   });
  }
  return consoles;
}

std::vector<Interface> FreePorts(const SerialHost& host) {
  SerialHost looked_at = host;
  looked_at.probe = NeverOpen;
  std::vector<Interface> free;
  for (const SerialPortFacts& port : ScanSerialPorts(looked_at).ports) {
    if (!SafeName(port.name)) continue;
    if (LockFileOwner(host.lock_directory, port.path) != 0) continue;
    if (!ProcessesHolding(host.proc, port.path).empty()) continue;
    free.push_back({Interface::Kind::FreePort,
                    std::string(kPortPrefix) + port.name,
                    "volmar50 free port " + port.path + " (" + records::AdapterIdentity(port) + ')',
                    {},
                    tap::ServedPort::Line,
                    port.path});
  }
  return free;
}

std::vector<Interface> ListInterfaces(const std::string& tap_folder, const SerialHost& host) {
  std::vector<Interface> all = Consoles(tap_folder);
  std::vector<Interface> free = FreePorts(host);
  all.insert(all.end(), free.begin(), free.end());
  return all;
}

std::optional<Interface> ParseValue(const std::string& value) {
  if (value.starts_with(kPortPrefix)) {
    const std::string name = value.substr(kPortPrefix.size());
    if (!SafeName(name)) return std::nullopt;
    // Here device holds the bare node name, not the path FreePorts gives, since the host is not
    // looked at.
    return Interface{Interface::Kind::FreePort, value, {}, {}, tap::ServedPort::Line, name};
  }
  if (!value.starts_with(kPrefix)) return std::nullopt;
  // A stem may contain dashes itself, so the port key is taken after the last one: in
  // volmar50-window-1234-line the last dash is at 20, which leaves the stem window-1234 from 9 up
  // to it.
  const size_t dash = value.rfind('-');
  // With no stem the last dash sits inside the prefix (volmar50-line, at 8) or right after it
  // (volmar50--line, at 9).
  if (dash <= kPrefix.size()) return std::nullopt;
  const std::string key = value.substr(dash + 1);
  if (key != "line" && key != "aux") return std::nullopt;
  const std::string stem = value.substr(kPrefix.size(), dash - kPrefix.size());
  if (!tap::StemOf(tap::SocketName(stem))) return std::nullopt;
  return Interface{Interface::Kind::Console,
                   value,
                   {},
                   stem,
                   key == "aux" ? tap::ServedPort::Aux : tap::ServedPort::Line,
                   {}};
}

}  // namespace volmar::extcap
