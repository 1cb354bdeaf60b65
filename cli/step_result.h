// The outcome of one subcommand on one terminal, as the results report it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/exit_code.h"
#include "procedures/procedure_result.h"
#include "station/slot_observer.h"

namespace volmar::cli {

using station::MissingRecord;

struct StepResult {
  uint8_t address = 0;
  const char* step = "";  // the subcommand's name
  ProcedureOutcome outcome = ProcedureOutcome::Passed;
  // The console's text of the outcome (UTF-8).
  std::string message;
  uint64_t ms = 0;
  // False for a terminal of the range the run never came to, as it was
  // stopped first: nothing was sent to it, and `outcome` means nothing.
  bool tested = true;
  // Recording was asked for and the run's record is missing.
  MissingRecord missing_record = MissingRecord::None;
};

// Of a result: a terminal never tested counts as a stopped one.
ExitCode ExitCodeOf(const StepResult& result);
// "passed", "failed", "no answer", "file error", "no file", "stopped".
const char* OutcomeName(ProcedureOutcome outcome);
// The outcome's name, or "not tested".
const char* ResultName(const StepResult& result);

// The result of a terminal at `address` that a stopped run never came to.
StepResult NotTested(uint8_t address, const char* step);
// The result of a terminal at `address` that was sent nothing, because the
// run's record could not be started.
StepResult NotRecorded(uint8_t address, const char* step);

// One result: a JSON object on one line, or a line of text.
void PrintStepResult(std::ostream& out, const StepResult& result, bool json);
// The table that ends a run over several terminals: address, result, time.
void PrintSummary(std::ostream& out, const std::vector<StepResult>& results);

}  // namespace volmar::cli
