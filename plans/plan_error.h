// Why a plan file is refused: where in the file, which key, and the reason
// as an English pattern (%1, %2 for its arguments) that the program showing
// it translates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace volmar::plans {

struct PlanError {
  std::string file;
  uint32_t line = 0;  // 1-based; 0 when the reason concerns the whole file
  // The dotted key ("step[3].version.matches"); empty for the whole file.
  std::string key;
  const char* reason = "";
  std::vector<std::string> args;
};

}  // namespace volmar::plans
