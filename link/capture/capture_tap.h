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
#include "link/monitor/exchange_row_tap.h"

namespace volmar::capture {

class CaptureTap final : public ExchangeRowTap {
 public:
  // Packets are stamped `start_epoch_us` plus the time `clock` has moved on
  // since now: the clock's own origin is arbitrary.
  CaptureTap(Clock& clock, uint64_t start_epoch_us, std::unique_ptr<CaptureOutput> output);

  const CaptureOutput& output() const { return *output_; }

 private:
  void TakeRow(LineRowKind kind, std::span<const uint8_t> bytes, int attempt, ReplyVerdict verdict,
               uint8_t address, uint8_t command) override;

  Clock& clock_;
  const uint64_t start_epoch_us_;
  const uint64_t start_clock_us_;
  std::unique_ptr<CaptureOutput> output_;
  std::array<uint8_t, kMaxPacketBlock> block_{};
};

// Microseconds since 1970 now, for a capture's first stamp.
using ::volmar::EpochNowUs;

}  // namespace volmar::capture
