// Writes the line into a capture as it happens: a LineTap that makes one
// pcapng packet of each frame written, reply read, run of left-over bytes
// and chunk of auxiliary traffic, and hands it to its output at once (so a
// reader of a pipe sees each packet as it passes). The packet is built in a
// fixed area: nothing is allocated on the exchange path.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "link/capture/capture_output.h"
#include "link/capture/pcapng_blocks.h"
#include "link/clock.h"
#include "link/monitor/line_tap.h"

namespace volmar::capture {

class CaptureTap final : public LineTap {
 public:
  // Packets are stamped `start_epoch_us` plus the time `clock` has moved on
  // since now: the clock's own origin is arbitrary.
  CaptureTap(Clock& clock, uint64_t start_epoch_us, std::unique_ptr<CaptureOutput> output);

  const CaptureOutput& output() const { return *output_; }

  // LineTap
  void FrameWritten(std::span<const uint8_t> frame, int attempt) override;
  void ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) override;
  void LeftOverDiscarded(std::span<const uint8_t> bytes) override;
  void AuxWritten(std::span<const uint8_t> bytes) override;
  void AuxRead(std::span<const uint8_t> bytes) override;

 private:
  void Take(LineRowKind kind, std::span<const uint8_t> bytes, int attempt, ReplyVerdict verdict);

  Clock& clock_;
  const uint64_t start_epoch_us_;
  const uint64_t start_clock_us_;
  std::unique_ptr<CaptureOutput> output_;
  std::array<uint8_t, kMaxPacketBlock> block_{};
  // The exchange of the last frame written, for the reply rows that follow.
  uint8_t address_ = 0;
  uint8_t command_ = 0;
};

// Microseconds since 1970 now, for a capture's first stamp.
using ::volmar::EpochNowUs;

}  // namespace volmar::capture
