// Ctrl+C: the signal handler only sets a flag, and the run looks at it
// between exchanges, so an exchange in flight always finishes.
#pragma once

namespace volmar::cli {

// Installs the SIGINT handler; a second Ctrl+C is taken like the first.
void CatchInterrupt();
// Takes SIGTERM as Ctrl+C too (Wireshark stops its extcap programs so).
void CatchTermination();
bool Interrupted();

}  // namespace volmar::cli
