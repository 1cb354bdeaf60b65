// What the program's exit status tells a line controller.
#pragma once

namespace volmar::cli {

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

}  // namespace volmar::cli
