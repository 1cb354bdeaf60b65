// `volmar50-cli ports`: the host's serial ports in the order "com1:" and
// "com2:" take them, with what each is and who holds it.
#pragma once

#include <iosfwd>

#include "cli/exit_code.h"
#include "link/port/serial_discovery.h"

namespace volmar::cli {

// Writes the list to `out`, as text or as one JSON object.
ExitCode ListPorts(const SerialHost& host, std::ostream& out, bool json);

}  // namespace volmar::cli
