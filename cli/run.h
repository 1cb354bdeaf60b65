// One run of volmar50-cli: sets up the line, runs the subcommand on each
// terminal of the range in turn and reports.
#pragma once

#include <iosfwd>

#include "cli/cli_options.h"
#include "cli/exit_code.h"
#include "link/port/serial_discovery.h"

namespace volmar::cli {

// Results go to `out`; prompts, messages, progress and errors to `err`,
// which `err_is_terminal` says is a terminal. The serial ports are the
// host's own; tests hand in a tree of their own as `host`.
ExitCode Run(const CliOptions& options, std::ostream& out, std::ostream& err, bool err_is_terminal,
             const SerialHost& host = {});

}  // namespace volmar::cli
