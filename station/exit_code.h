// What a run's exit status tells a line controller: the command line's exit
// codes, and a slot's at the end of each unit.
#pragma once

#include "procedures/procedure_result.h"

namespace volmar::station {

enum class ExitCode : int {
  kPassed = 0,         // every terminal passed
  kFailed = 1,         // a terminal answered and failed its test
  kNoAnswer = 2,       // no answer, a lost line, or a run stopped by Ctrl+C
  kUsage = 3,          // bad usage, a port that cannot be opened, a file that cannot be read,
                       // a record asked for that cannot be started (nothing was sent)
  kRecordMissing = 4,  // the record of a run is missing: the procedure ran, its end
                       // could not be written
};

// The graver of two outcomes: a lost line outweighs a failed test, and a
// missing record every other outcome.
inline ExitCode Graver(ExitCode a, ExitCode b) {
  return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

// The exit code of a procedure or plan that ended so.
ExitCode ExitCodeOf(ProcedureOutcome outcome);

}  // namespace volmar::station
