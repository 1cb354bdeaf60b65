// A LineTap that sees the line as rows: each callback one row of its kind,
// a frame written and its replies marked with the exchange (the terminal's
// address and the command) the frame carried. What the console's capture
// and its line tap server make of the line, each in its own form.
#pragma once

#include <cstdint>
#include <span>

#include "link/monitor/line_log.h"
#include "link/monitor/line_tap.h"

namespace volmar {

class ExchangeRowTap : public LineTap {
 public:
  void FrameWritten(std::span<const uint8_t> frame, int attempt) final;
  void ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) final;
  void LeftOverDiscarded(std::span<const uint8_t> bytes) final;
  void AuxWritten(std::span<const uint8_t> bytes) final;
  void AuxRead(std::span<const uint8_t> bytes) final;

 protected:
  // One row; `address` and `command` are the exchange's for a frame and its
  // replies, 0 for any other row. On the exchange path: nothing may wait or
  // allocate here.
  virtual void TakeRow(LineRowKind kind, std::span<const uint8_t> bytes, int attempt,
                       ReplyVerdict verdict, uint8_t address, uint8_t command) = 0;

 private:
  // The exchange of the last frame written, for the reply rows that follow.
  uint8_t address_ = 0;
  uint8_t command_ = 0;
};

}  // namespace volmar
