// A station's run: a test plan or one procedure on every slot at once, each
// slot's unit on its own line and Link, one summary and one exit code.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/exit_code.h"
#include "link/port/serial_discovery.h"

namespace volmar::cli {

// Runs on the slots written `slots` (PORT[=NAME] each). Exits with the
// highest of the slots' codes; a slot text or option that a station's run
// cannot take ends it with kUsage before anything is sent.
ExitCode RunStation(const CliOptions& options, const std::vector<std::string>& slots,
                    std::ostream& out, std::ostream& err, bool err_is_terminal,
                    const SerialHost& host);

}  // namespace volmar::cli
