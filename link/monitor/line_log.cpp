#include "link/monitor/line_log.h"

#include <algorithm>
#include <cstring>

namespace volmar {
namespace {

// Positions of the address and of the command (the first payload byte) in a
// request frame.
constexpr size_t kFrameAddress = 1;
constexpr size_t kFrameCommand = 5;

}  // namespace

LineLog::LineLog(Clock& clock, size_t capacity, uint64_t (*epoch_now_us)())
    : clock_(clock),
      capacity_(std::max<size_t>(capacity, 1)),
      // Every row at its largest, the end of the area that a wrap leaves
      // unused, and the next row.
      byte_capacity_((capacity_ + 2) * kMaxRowBytes),
      slots_(std::make_unique_for_overwrite<Slot[]>(capacity_)),
      bytes_(std::make_unique_for_overwrite<uint8_t[]>(byte_capacity_)),
      epoch_now_us_(epoch_now_us) {}

std::optional<LineRow> LineLog::Row(uint64_t number) const {
  if (number < first() || number >= end_) return std::nullopt;
  const Slot& slot = slots_[number % capacity_];
  return LineRow{slot.time_us,
                 slot.kind,
                 slot.address,
                 slot.command,
                 slot.attempt,
                 slot.verdict,
                 {bytes_.get() + slot.offset, slot.length},
                 slot.port,
                 origin_epoch_us_.value_or(0) + slot.time_us};
}

void LineLog::Clear() {
  count_ = 0;
  next_byte_ = 0;
  dropped_ = 0;
  origin_us_.reset();
  origin_epoch_us_.reset();
}

void LineLog::FrameWritten(std::span<const uint8_t> frame, int attempt) {
  if (frame.size() > kFrameCommand) {
    address_ = frame[kFrameAddress];
    command_ = frame[kFrameCommand];
  }
  Take(LineRowKind::Request, frame, attempt, ReplyVerdict::Accepted, true);
}

void LineLog::ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) {
  Take(LineRowKind::Reply, reply, attempt, verdict, true);
}

void LineLog::LeftOverDiscarded(std::span<const uint8_t> bytes) {
  Take(LineRowKind::LeftOver, bytes, 0, ReplyVerdict::Accepted, false);
}

void LineLog::AuxWritten(std::span<const uint8_t> bytes) {
  Take(LineRowKind::AuxOut, bytes, 0, ReplyVerdict::Accepted, false);
}

void LineLog::AuxRead(std::span<const uint8_t> bytes) {
  Take(LineRowKind::AuxIn, bytes, 0, ReplyVerdict::Accepted, false);
}

void LineLog::DeviceChanged(ComPort port, const ConnectionState& state) {
  LineRowKind kind = LineRowKind::DeviceBack;
  if (state.connection == Connection::Gone) kind = LineRowKind::DeviceGone;
  if (state.connection == Connection::Held) kind = LineRowKind::DeviceHeld;
  const auto* path = reinterpret_cast<const uint8_t*>(state.device.data());
  Take(kind, {path, state.device.size()}, 0, ReplyVerdict::Accepted, false, port);
}

void LineLog::Take(LineRowKind kind, std::span<const uint8_t> bytes, int attempt,
                   ReplyVerdict verdict, bool of_exchange, ComPort port) {
  const uint64_t now = clock_.NowUs();
  if (!origin_us_) {
    origin_us_ = now;
    origin_epoch_us_ = epoch_now_us_();
  }
  // Larger chunks than a row holds (long auxiliary reads) keep their start.
  const size_t length = std::min(bytes.size(), kMaxRowBytes);

  if (count_ == capacity_) DropOldest();
  // The area holds every row at its largest and one more: the room after the
  // last row's bytes, or else from the start of the area, is always free.
  const size_t place = next_byte_ + length <= byte_capacity_ ? next_byte_ : 0;
  if (length > 0) std::memcpy(bytes_.get() + place, bytes.data(), length);
  next_byte_ = place + length;

  slots_[end_ % capacity_] = Slot{now - *origin_us_,
                                  static_cast<uint32_t>(place),
                                  static_cast<uint16_t>(length),
                                  kind,
                                  of_exchange ? address_ : uint8_t{0},
                                  of_exchange ? command_ : uint8_t{0},
                                  static_cast<uint8_t>(attempt),
                                  verdict,
                                  port};
  ++end_;
  ++count_;
}

void LineLog::DropOldest() {
  --count_;
  ++dropped_;
  if (count_ == 0) next_byte_ = 0;
}

}  // namespace volmar
