// What the no-Qt benchmarks share: wall time in milliseconds, the median of
// rounds, and a figure's row in their table.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace volmar::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

inline void Row(const char* what, double measured, const char* target, const std::string& detail) {
  std::printf("%-52s %10.3f %10s  %s\n", what, measured, target, detail.c_str());
}

}  // namespace volmar::bench
