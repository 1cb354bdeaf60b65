// The monitoring cycle: two polls, the link counters shown and written on
// the terminal's display, and the two digital outputs when they are driven.
// The window runs it every 400 ms while "Tara" is checked; a script's watch
// runs the same cycle.
#pragma once

#include <optional>

#include "link/link.h"
#include "procedures/operator.h"

namespace volmar {

struct DigitalOutputs {
  bool out1 = false;
  bool out2 = false;
};

// The byte of the outputs request that drives `outputs`.
uint8_t OutputsByte(DigitalOutputs outputs);

// The replies' records land in the DeviceState. The counters are shown
// between the polls and the display request, with the values the display
// gets. No step looks at the outcome of another. True when every exchange
// of the cycle was answered.
bool RunMonitoringCycle(Link& link, Operator& op, std::optional<DigitalOutputs> outputs);

}  // namespace volmar
