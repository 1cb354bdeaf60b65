// The outcome of one subcommand on one terminal, as the results report it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/exit_code.h"
#include "procedures/procedure_result.h"

namespace volmar::cli {

struct StepResult {
  uint8_t address = 0;
  const char* step = "";  // the subcommand's name
  ProcedureOutcome outcome = ProcedureOutcome::Passed;
  // The console's text of the outcome (UTF-8).
  std::string message;
  uint64_t ms = 0;
};

ExitCode ExitCodeOf(ProcedureOutcome outcome);
// "passed", "failed", "no answer", "file error", "no file", "stopped".
const char* OutcomeName(ProcedureOutcome outcome);

// One result: a JSON object on one line, or a line of text.
void PrintStepResult(std::ostream& out, const StepResult& result, bool json);
// The table that ends a run over several terminals: address, result, time.
void PrintSummary(std::ostream& out, const std::vector<StepResult>& results);

}  // namespace volmar::cli
