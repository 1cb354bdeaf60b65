// How the terminal window reaches the simulated line: a call that runs a
// change on the line under whatever guards it, with the line's time now.
// Behind the pseudo-terminals that is the server's lock and real time; in a
// test it can be a bare line on virtual time.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/simulated_line.h"

namespace volmar {

using LineChange = std::function<void(volmar::sim::SimulatedLine& line, uint64_t now_us)>;
using LineAccess = std::function<void(const LineChange& change)>;

}  // namespace volmar
