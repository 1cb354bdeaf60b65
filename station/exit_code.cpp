/*
 * Folds a run's outcome into the few statuses a caller can act on; kRecordMissing does not come
 * from here.
 */
#include "station/exit_code.h"

namespace volmar::station {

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
  // A value outside the listed outcomes counts as kUsage, so it cannot read as a pass.
  return ExitCode::kUsage;
}

}  // namespace volmar::station
