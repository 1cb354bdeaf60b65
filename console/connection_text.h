// What the window's status bar says when the device behind a port goes,
// comes back held, or is there again.
#pragma once

#include <QString>

#include "link/port/connection_state.h"

namespace volmar {

// "com1: /dev/ttyUSB0 is gone (...). Looking for it every second." and the like.
QString ConnectionText(const char* port_name, const ConnectionState& state);

}  // namespace volmar
