// The pcapng blocks of a capture: the section header and interface
// descriptions that start every file, made once per capture and sized to
// what they hold, and one enhanced packet block per row of the line, written
// into a caller's fixed area. Nothing here does I/O, and a packet allocates
// nothing: a packet block that does not fit is not written (0 is returned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "link/monitor/line_log.h"

namespace volmar::capture {

// The largest packet block: the block's own fields and options, our header
// and the largest row.
inline constexpr size_t kMaxPacketBlock = 80 + LineLog::kMaxRowBytes;

// The section header (naming `application`) and the two interfaces, the
// terminals' line named `line_port` and the auxiliary port `aux_port`.
std::vector<uint8_t> FileStart(std::string_view application, std::string_view line_port,
                               std::string_view aux_port);

// One row as a packet taken at `epoch_us` (microseconds since 1970), after
// `lost_before` packets of its interface that its reader did not get.
size_t WritePacket(std::span<uint8_t> out, const LineRow& row, uint64_t epoch_us,
                   uint64_t lost_before = 0);

}  // namespace volmar::capture
