// Whoever watches the line (the line monitor) listens through a LineTap. The
// link tells it about every frame it writes, every reply it reads with the
// verdict on it, the stale bytes it throws away before writing, and the
// traffic of the auxiliary port, and the devices behind the com ports going
// and coming back. The calls come on the exchange path: a tap
// copies what it needs and returns at once, allocating nothing. With no tap
// set the link tells no one and pays nothing.
#pragma once

#include <cstdint>
#include <span>

#include "link/port/com_port.h"
#include "link/port/connection_state.h"
#include "link/protocol/frame_codec.h"

namespace volmar {

class LineTap {
 public:
  virtual ~LineTap() = default;
  // A request frame has left the port; `attempt` counts from 1.
  virtual void FrameWritten(std::span<const uint8_t> frame, int attempt) = 0;
  // What the attempt read after its wait (empty when nothing came) and the
  // verdict on it.
  virtual void ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) = 0;
  // Bytes that waited before a frame was written and were thrown away.
  virtual void LeftOverDiscarded(std::span<const uint8_t> bytes) = 0;
  // Bytes written to and read from the auxiliary port.
  virtual void AuxWritten(std::span<const uint8_t> bytes) = 0;
  virtual void AuxRead(std::span<const uint8_t> bytes) = 0;
  // The device behind `port` went, is back but cannot be opened yet, or is
  // back in use.
  virtual void DeviceChanged(ComPort /*port*/, const ConnectionState& /*state*/) {}
};

}  // namespace volmar
