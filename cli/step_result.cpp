#include "cli/step_result.h"

#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>

namespace volmar::cli {

ExitCode ExitCodeOf(ProcedureOutcome outcome) {
  switch (outcome) {
    case ProcedureOutcome::Passed:
      return ExitCode::kPassed;
    case ProcedureOutcome::Failed:
      return ExitCode::kFailed;
    case ProcedureOutcome::NoAnswer:
    case ProcedureOutcome::Stopped:
      return ExitCode::kNoAnswer;
    case ProcedureOutcome::FileError:
    case ProcedureOutcome::NoFile:
      return ExitCode::kUsage;
  }
  return ExitCode::kUsage;
}

const char* OutcomeName(ProcedureOutcome outcome) {
  switch (outcome) {
    case ProcedureOutcome::Passed:
      return "passed";
    case ProcedureOutcome::Failed:
      return "failed";
    case ProcedureOutcome::NoAnswer:
      return "no answer";
    case ProcedureOutcome::FileError:
      return "file error";
    case ProcedureOutcome::NoFile:
      return "no file";
    case ProcedureOutcome::Stopped:
      return "stopped";
  }
  return "";
}

void PrintStepResult(std::ostream& out, const StepResult& result, bool json) {
  if (json) {
    const nlohmann::ordered_json object = {
        {"address", result.address},
        {"step", result.step},
        {"ok", result.outcome == ProcedureOutcome::Passed},
        {"result", OutcomeName(result.outcome)},
        {"message", result.message},
        {"ms", result.ms},
    };
    out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    out << int{result.address} << ' ' << result.step << ": " << OutcomeName(result.outcome) << ": "
        << result.message << " (" << result.ms << " ms)\n";
  }
  out << std::flush;
}

void PrintSummary(std::ostream& out, const std::vector<StepResult>& results) {
  out << std::left << std::setw(9) << "address" << std::setw(12) << "result"
      << "time\n";
  for (const StepResult& result : results) {
    out << std::setw(9) << int{result.address} << std::setw(12) << OutcomeName(result.outcome)
        << result.ms << " ms\n";
  }
  out << std::right << std::flush;
}

}  // namespace volmar::cli
