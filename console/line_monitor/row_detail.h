// What the line monitor's detail pane shows of the selected row: the frame
// whole in hex and text with offsets, and its fields under the names the
// Wireshark dissector gives them (volmar.command, volmar.crc, ...), so that
// what the pane shows can be looked for in a capture.
#pragma once

#include <QString>
#include <span>

#include "link/monitor/line_log.h"

namespace volmar {

// Sixteen bytes a line: the offset, the bytes in hex, and the bytes as code
// page 1254 text with "." for control bytes.
QString HexDump(std::span<const uint8_t> bytes);

// The fields of a request frame or of a reply, one "name = value" a line;
// empty for rows of another kind.
QString FrameFields(const LineRow& row);

}  // namespace volmar
