#include "link/capture/capture_tap.h"

#include <algorithm>

namespace volmar::capture {

CaptureTap::CaptureTap(Clock& clock, uint64_t start_epoch_us, std::unique_ptr<CaptureOutput> output)
    : clock_(clock),
      start_epoch_us_(start_epoch_us),
      start_clock_us_(clock.NowUs()),
      output_(std::move(output)) {}

void CaptureTap::TakeRow(LineRowKind kind, std::span<const uint8_t> bytes, int attempt,
                         ReplyVerdict verdict, uint8_t address, uint8_t command) {
  const uint64_t now = start_epoch_us_ + (clock_.NowUs() - start_clock_us_);
  LineRow row{0, kind, address, command, static_cast<uint8_t>(attempt), verdict, {}};
  // A long auxiliary chunk goes as packets of at most a row's bytes; an empty
  // reply (nothing came) is a packet too.
  size_t at = 0;
  do {
    row.bytes = bytes.subspan(at, std::min(bytes.size() - at, LineLog::kMaxRowBytes));
    at += row.bytes.size();
    output_->Write({block_.data(), WritePacket(block_, row, now)});
  } while (at < bytes.size());
}

}  // namespace volmar::capture
