// The line monitor's rows as a capture file, for its "Save as…": the same
// blocks the capture tap writes as the line passes, here for rows already
// taken.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "link/monitor/line_log.h"

namespace volmar::capture {

// The log's rows first..end-1 (those it still holds) as a whole pcapng file,
// stamped from `origin_epoch_us`, the time since 1970 of the log's origin.
std::vector<uint8_t> CaptureOfRows(const LineLog& log, uint64_t first, uint64_t end,
                                   uint64_t origin_epoch_us, std::string_view application,
                                   std::string_view line_port, std::string_view aux_port);

}  // namespace volmar::capture
