// watch: the console's monitoring cycle every 400 ms on one terminal, one
// line (or JSON object) per cycle with what the terminal reported.
#pragma once

#include <iosfwd>

#include "cli/step_runner.h"

namespace volmar::cli {

// Runs `options.count` cycles, or until Ctrl+C when the count is 0. Passed
// when every cycle was answered.
StepResult RunWatch(const StepContext& context, const CliOptions& options, uint8_t address,
                    std::ostream& out);

}  // namespace volmar::cli
