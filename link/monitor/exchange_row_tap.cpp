#include "link/monitor/exchange_row_tap.h"

namespace volmar {

namespace {

// Positions of the address and of the command in a request frame.
constexpr size_t kFrameAddress = 1;
constexpr size_t kFrameCommand = 5;

}  // namespace

void ExchangeRowTap::FrameWritten(std::span<const uint8_t> frame, int attempt) {
  if (frame.size() > kFrameCommand) {
    address_ = frame[kFrameAddress];
    command_ = frame[kFrameCommand];
  }
  TakeRow(LineRowKind::Request, frame, attempt, ReplyVerdict::Accepted, address_, command_);
}

void ExchangeRowTap::ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) {
  TakeRow(LineRowKind::Reply, reply, attempt, verdict, address_, command_);
}

void ExchangeRowTap::LeftOverDiscarded(std::span<const uint8_t> bytes) {
  TakeRow(LineRowKind::LeftOver, bytes, 0, ReplyVerdict::Accepted, 0, 0);
}

void ExchangeRowTap::AuxWritten(std::span<const uint8_t> bytes) {
  TakeRow(LineRowKind::AuxOut, bytes, 0, ReplyVerdict::Accepted, 0, 0);
}

void ExchangeRowTap::AuxRead(std::span<const uint8_t> bytes) {
  TakeRow(LineRowKind::AuxIn, bytes, 0, ReplyVerdict::Accepted, 0, 0);
}

}  // namespace volmar
