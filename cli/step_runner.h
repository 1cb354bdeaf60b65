// Runs one subcommand's procedure on one terminal and reports it by the
// outcome the procedure returns, with the text it ended with.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "cli/cli_operator.h"
#include "cli/cli_options.h"
#include "cli/link_watcher.h"
#include "cli/step_result.h"
#include "link/link.h"
#include "procedures/pattern_random.h"

namespace volmar::cli {

struct StepContext {
  Link& link;
  CliOperator& op;
  LinkWatcher& watcher;
  ProgressMeter& progress;
  // One pattern sequence for the whole run, as the console has one for its life.
  PatternRandom& random;
  const CliOptions& options;
  // Where a step that prints as it goes writes its lines (watch).
  std::ostream& out;
  // The operator the procedure sees: `op`, or one that records the run.
  Operator* seen_by_procedure = nullptr;

  Operator& procedure_op() const {
    if (seen_by_procedure != nullptr) return *seen_by_procedure;
    return op;
  }
};

class StepRecording;

// The step of `context.options` on the terminal at `address`, under a
// record when `recording` is given.
StepResult RunStep(const StepContext& context, uint8_t address, StepRecording* recording = nullptr);

}  // namespace volmar::cli
