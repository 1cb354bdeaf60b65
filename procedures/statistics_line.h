// The link counters as the monitoring cycle writes them on the terminal's
// display: "PS / TPS / HPS" padded with blanks, cut to one 20-character row.
#pragma once

#include <array>

#include "link/link.h"

namespace volmar {

using StatisticsLine = std::array<char, 20>;

StatisticsLine MakeStatisticsLine(const LinkCounters& counters);

}  // namespace volmar
