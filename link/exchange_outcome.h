// What one exchange came to: the reply taken, with the terminal's status, or
// why the last attempt's reply was refused, and how many frames it took.
#pragma once

#include <cstdint>

#include "link/protocol/frame_codec.h"

namespace volmar {

struct ExchangeOutcome {
  // Accepted, or why the last attempt's reply was not (no reply, no start
  // byte, too short, bad CRC).
  ReplyVerdict verdict = ReplyVerdict::NoReply;
  // The terminal's status code (0..15) of the accepted reply.
  uint8_t status = 0;
  // Frames written: 1 to 3.
  uint8_t attempts = 0;

  bool accepted() const { return verdict == ReplyVerdict::Accepted; }
  bool operator==(const ExchangeOutcome&) const = default;
};

}  // namespace volmar
