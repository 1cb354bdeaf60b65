/*
 * Turns a range of logged rows into one capture in memory, the opening blocks first and then a
 * packet for each row that is still held and is line traffic.
 */
#include "link/capture/log_capture.h"

#include "link/capture/pcapng_blocks.h"

namespace volmar::capture {

std::vector<uint8_t> CaptureOfRows(const LineLog& log, uint64_t first, uint64_t end,
                                   uint64_t origin_epoch_us, std::string_view application,
                                   std::string_view line_port, std::string_view aux_port) {
  std::vector<uint8_t> file = FileStart(application, line_port, aux_port);
  for (uint64_t number = first; number < end; ++number) {
    const std::optional<LineRow> row = log.Row(number);
    // A capture holds the line's traffic: a device going or coming back is none.
    if (!row || IsDeviceRow(row->kind)) continue;
    // Makes room for the largest packet, then trims to the length written; a return of 0 leaves
    // the file as it was before this row.
    const size_t at = file.size();
    file.resize(at + kMaxPacketBlock);
    file.resize(at + WritePacket({file.data() + at, kMaxPacketBlock}, *row,
                                 origin_epoch_us + row->time_us));
  }
  return file;
}

}  // namespace volmar::capture
