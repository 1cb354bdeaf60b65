// The pcapng blocks of a capture, written into a caller's fixed area: the
// section header and interface descriptions that start every file, and one
// enhanced packet block per row of the line. Nothing here allocates or does
// I/O; a block that does not fit is not written (0 is returned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "link/monitor/line_log.h"

namespace volmar::capture {

// The largest packet block: the block's own fields and options, our header
// and the largest row.
inline constexpr size_t kMaxPacketBlock = 64 + LineLog::kMaxRowBytes;

// The section header (naming `application`) and the two interfaces, the
// terminals' line named `line_port` and the auxiliary port `aux_port`.
size_t WriteFileStart(std::span<uint8_t> out, std::string_view application,
                      std::string_view line_port, std::string_view aux_port);

// One row as a packet taken at `epoch_us` (microseconds since 1970).
size_t WritePacket(std::span<uint8_t> out, const LineRow& row, uint64_t epoch_us);

}  // namespace volmar::capture
