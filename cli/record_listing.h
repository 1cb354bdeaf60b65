// `volmar50-cli records` and `volmar50-cli report UNIT`: what the records
// say, from the station's file or, with --records, the line's server.
#pragma once

#include <iosfwd>
#include <vector>

#include "cli/cli_options.h"
#include "cli/exit_code.h"
#include "records/record.h"

namespace volmar::cli {

// The records the filter wants (or those waiting, with --pending) as a
// table, JSON lines or CSV. Exit 3 when the records cannot be read.
ExitCode ListRecords(const CliOptions& options, std::ostream& out, std::ostream& err);

// Whether the unit passed every factory test since its last programming:
// 0 when it did, 1 when it did not, 3 when the records cannot be read.
ExitCode ReportUnit(const CliOptions& options, std::ostream& out, std::ostream& err);

// One record as a JSON object on one line.
void PrintRecordJson(std::ostream& out, const records::Record& record);

}  // namespace volmar::cli
