// The outcome of one subcommand on one terminal, as the results report it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/exit_code.h"

namespace volmar::cli {

enum class Outcome {
  kPassed,
  kFailed,     // the terminal answered and failed
  kNoAnswer,   // an exchange found no answer
  kStopped,    // Ctrl+C
  kFileError,  // the file could not be read
};

struct StepResult {
  uint8_t address = 0;
  Step step = Step::kVersion;
  Outcome outcome = Outcome::kPassed;
  // The console's text of the outcome (UTF-8).
  std::string message;
  uint64_t ms = 0;
};

ExitCode ExitCodeOf(Outcome outcome);
// "passed", "failed", "no answer", "stopped", "file error".
const char* OutcomeName(Outcome outcome);

// One result: a JSON object on one line, or a line of text.
void PrintStepResult(std::ostream& out, const StepResult& result, bool json);
// The table that ends a run over several terminals: address, result, time.
void PrintSummary(std::ostream& out, const std::vector<StepResult>& results);

}  // namespace volmar::cli
