#include "link/capture/capture_tap.h"

#include <algorithm>

namespace volmar::capture {
namespace {

// Positions of the address and of the command in a request frame.
constexpr size_t kFrameAddress = 1;
constexpr size_t kFrameCommand = 5;

}  // namespace

CaptureTap::CaptureTap(Clock& clock, uint64_t start_epoch_us, std::unique_ptr<CaptureOutput> output)
    : clock_(clock),
      start_epoch_us_(start_epoch_us),
      start_clock_us_(clock.NowUs()),
      output_(std::move(output)) {}

void CaptureTap::FrameWritten(std::span<const uint8_t> frame, int attempt) {
  if (frame.size() > kFrameCommand) {
    address_ = frame[kFrameAddress];
    command_ = frame[kFrameCommand];
  }
  Take(LineRowKind::Request, frame, attempt, ReplyVerdict::Accepted);
}

void CaptureTap::ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) {
  Take(LineRowKind::Reply, reply, attempt, verdict);
}

void CaptureTap::LeftOverDiscarded(std::span<const uint8_t> bytes) {
  Take(LineRowKind::LeftOver, bytes, 0, ReplyVerdict::Accepted);
}

void CaptureTap::AuxWritten(std::span<const uint8_t> bytes) {
  Take(LineRowKind::AuxOut, bytes, 0, ReplyVerdict::Accepted);
}

void CaptureTap::AuxRead(std::span<const uint8_t> bytes) {
  Take(LineRowKind::AuxIn, bytes, 0, ReplyVerdict::Accepted);
}

void CaptureTap::Take(LineRowKind kind, std::span<const uint8_t> bytes, int attempt,
                      ReplyVerdict verdict) {
  const bool of_exchange = kind == LineRowKind::Request || kind == LineRowKind::Reply;
  const uint64_t now = start_epoch_us_ + (clock_.NowUs() - start_clock_us_);
  LineRow row{0,
              kind,
              of_exchange ? address_ : uint8_t{0},
              of_exchange ? command_ : uint8_t{0},
              static_cast<uint8_t>(attempt),
              verdict,
              {}};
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
