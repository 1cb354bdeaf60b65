// watch: the console's monitoring cycle every 400 ms on one terminal, one
// line (or JSON object) per cycle with what the terminal reported.
#pragma once

#include "cli/step_runner.h"

namespace volmar::cli {

// Runs `options.count` cycles on the terminal at the operator's address, or
// until Ctrl+C when the count is 0, printing each on `out`. Passed when every
// cycle was answered.
ProcedureResult RunWatch(const StepContext& context);

}  // namespace volmar::cli
