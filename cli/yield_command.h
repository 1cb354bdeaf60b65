// `volmar50-cli yield`: the yield figures of the runs the filters want, from
// the station's file or, with --records, the line's server: a table in the
// operator's language and number format, one JSON object, or CSV.
#pragma once

#include <iosfwd>

#include "cli/cli_options.h"
#include "cli/exit_code.h"

namespace volmar::cli {

// Exit 3 when the records cannot be read.
ExitCode PrintYield(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace volmar::cli
