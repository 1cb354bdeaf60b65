// The console's record of the line: a ring of rows, one per frame written,
// reply read, run of stale bytes thrown away, chunk of auxiliary traffic, or
// change of the device behind a com port. The window keeps one from "Kosulla"
// on, whether the line monitor is open or not; the monitor and whoever else
// reads the line read it by row number. The ring and its byte area are
// allocated once, when the log is made; taking a row copies its bytes in and
// allocates nothing. When the ring is full the oldest row makes room and
// counts as dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "link/clock.h"
#include "link/monitor/line_tap.h"
#include "link/protocol/frame_codec.h"

namespace volmar {

enum class LineRowKind : uint8_t {
  Request,   // a frame the console wrote
  Reply,     // what an attempt read after its wait, with its verdict
  LeftOver,  // bytes that waited before a frame was written, thrown away
  AuxOut,    // written to the auxiliary port
  AuxIn,     // read from the auxiliary port
  // The device behind a com port: its bytes are the device's path.
  DeviceGone,
  DeviceHeld,  // back, but cannot be opened yet
  DeviceBack,
};

// A row of the device behind a com port, not of traffic on the line.
constexpr bool IsDeviceRow(LineRowKind kind) {
  return kind == LineRowKind::DeviceGone || kind == LineRowKind::DeviceHeld ||
         kind == LineRowKind::DeviceBack;
}

struct LineRow {
  uint64_t time_us = 0;  // since the log's origin: its first row after the start or a Clear
  LineRowKind kind = LineRowKind::Request;
  // The exchange a request or reply belongs to; 0 for the other rows.
  uint8_t address = 0;
  uint8_t command = 0;
  uint8_t attempt = 0;
  ReplyVerdict verdict = ReplyVerdict::Accepted;  // replies only
  std::span<const uint8_t> bytes;
  ComPort port = ComPort::Com1;  // device rows: whose device it is
  uint64_t wall_us = 0;          // the wall clock, microseconds since 1970
};

class LineLog final : public LineTap {
 public:
  // The largest row: a request frame with every byte doubled.
  static constexpr size_t kMaxRowBytes = kFrameAreaSize;

  // The ring the window keeps: about 11 MB, some minutes of the busiest line.
  static constexpr size_t kDefaultCapacity = 21'000;

  // `epoch_now_us` tells the wall clock (microseconds since 1970) at the
  // origin, from which the rows' wall-clock times count.
  LineLog(Clock& clock, size_t capacity, uint64_t (*epoch_now_us)() = &EpochNowUs);

  // Rows are numbered from 0 in the order taken; the log holds the numbers
  // first()..end()-1.
  uint64_t first() const { return end_ - count_; }
  uint64_t end() const { return end_; }
  size_t size() const { return count_; }
  size_t capacity() const { return capacity_; }
  // Rows the ring let go to make room since the start or the last Clear.
  uint64_t dropped() const { return dropped_; }
  // The row numbered `number`, while the log still holds it. Its bytes stay
  // valid until the row is dropped.
  std::optional<LineRow> Row(uint64_t number) const;

  // The clock's time (Clock::NowUs) of the first row since the start or the
  // last Clear, from which the rows' times count; none before it.
  std::optional<uint64_t> origin_us() const { return origin_us_; }
  // The wall clock at the origin, in microseconds since 1970; a row's wall
  // time is this plus its time_us.
  std::optional<uint64_t> origin_epoch_us() const { return origin_epoch_us_; }

  // Forgets every row and the dropped count; the next row starts the time
  // again. Row numbers go on from where they were.
  void Clear();

  // LineTap
  void FrameWritten(std::span<const uint8_t> frame, int attempt) override;
  void ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) override;
  void LeftOverDiscarded(std::span<const uint8_t> bytes) override;
  void AuxWritten(std::span<const uint8_t> bytes) override;
  void AuxRead(std::span<const uint8_t> bytes) override;
  void DeviceChanged(ComPort port, const ConnectionState& state) override;

 private:
  struct Slot {
    uint64_t time_us;
    uint32_t offset;  // of the row's bytes in bytes_
    uint16_t length;
    LineRowKind kind;
    uint8_t address;
    uint8_t command;
    uint8_t attempt;
    ReplyVerdict verdict;
    ComPort port;
  };

  void Take(LineRowKind kind, std::span<const uint8_t> bytes, int attempt, ReplyVerdict verdict,
            bool of_exchange, ComPort port = ComPort::Com1);
  void DropOldest();

  Clock& clock_;
  const size_t capacity_;
  const size_t byte_capacity_;
  std::unique_ptr<Slot[]> slots_;
  // Rows' bytes lie one after the other and wrap to the start of the area
  // when a row does not fit before its end.
  std::unique_ptr<uint8_t[]> bytes_;
  size_t next_byte_ = 0;
  uint64_t end_ = 0;
  size_t count_ = 0;
  uint64_t dropped_ = 0;
  uint64_t (*const epoch_now_us_)();
  std::optional<uint64_t> origin_us_;
  std::optional<uint64_t> origin_epoch_us_;
  // The exchange of the last frame written, for the rows that follow it.
  uint8_t address_ = 0;
  uint8_t command_ = 0;
};

}  // namespace volmar
