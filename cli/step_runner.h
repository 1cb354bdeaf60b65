// Runs one subcommand's procedure on one terminal and judges its outcome the
// way the console's operator would: by the message box it ends with, or,
// for the procedures that end silently, by the STATUS field.
#pragma once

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
};

// Every subcommand but watch.
StepResult RunStep(const StepContext& context, const CliOptions& options, uint8_t address);

}  // namespace volmar::cli
