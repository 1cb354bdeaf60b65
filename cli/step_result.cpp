#include "cli/step_result.h"

#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>

namespace volmar::cli {

ExitCode ExitCodeOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPassed:
      return ExitCode::kPassed;
    case Outcome::kFailed:
      return ExitCode::kFailed;
    case Outcome::kNoAnswer:
    case Outcome::kStopped:
      return ExitCode::kNoAnswer;
    case Outcome::kFileError:
      return ExitCode::kUsage;
  }
  return ExitCode::kUsage;
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPassed:
      return "passed";
    case Outcome::kFailed:
      return "failed";
    case Outcome::kNoAnswer:
      return "no answer";
    case Outcome::kStopped:
      return "stopped";
    case Outcome::kFileError:
      return "file error";
  }
  return "";
}

void PrintStepResult(std::ostream& out, const StepResult& result, bool json) {
  if (json) {
    const nlohmann::ordered_json object = {
        {"address", result.address},
        {"step", StepName(result.step)},
        {"ok", result.outcome == Outcome::kPassed},
        {"result", OutcomeName(result.outcome)},
        {"message", result.message},
        {"ms", result.ms},
    };
    out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    out << int{result.address} << ' ' << StepName(result.step) << ": "
        << OutcomeName(result.outcome) << ": " << result.message << " (" << result.ms << " ms)\n";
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
