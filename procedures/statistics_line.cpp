#include "procedures/statistics_line.h"

#include <cstdio>

namespace volmar {

StatisticsLine MakeStatisticsLine(const LinkCounters& counters) {
  // Three signed 32-bit numbers and two separators fit in 3 * 11 + 6 bytes.
  char text[48];
  const int written =
      std::snprintf(text, sizeof text, "%d / %d / %d", counters.PS, counters.TPS, counters.HPS);
  StatisticsLine line;
  line.fill(' ');
  for (size_t i = 0; i < line.size() && i < static_cast<size_t>(written); ++i) line[i] = text[i];
  return line;
}

}  // namespace volmar
