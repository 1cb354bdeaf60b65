// Gathers request frames from the bytes a terminal hears on the line:
// AA, address, ~address, N, ~N, then N payload bytes and their CRC-16 with
// every 0xAA doubled. A frame that breaks a rule (a complement, a lone 0xAA,
// the CRC) is dropped without an answer, and the bytes after its start byte
// are searched again for the next frame, so a frame that began inside a
// broken one is still heard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace volmar::sim {

struct ParsedFrame {
  uint8_t address = 0;
  std::vector<uint8_t> payload;  // the N request bytes, undoubled, without the CRC
  bool operator==(const ParsedFrame&) const = default;
};

class RequestParser {
 public:
  // Takes one byte from the line.
  void Feed(uint8_t byte);
  // The next frame heard, oldest first; false when there is none.
  bool TakeFrame(ParsedFrame& frame);
  // Frames dropped for breaking a rule.
  size_t broken_frames() const { return broken_frames_; }

  bool operator==(const RequestParser&) const = default;

 private:
  enum class State { Hunt, Address, AddressCheck, Length, LengthCheck, Body, BodyAfterAA };
  enum class Heard { More, Whole, Broken };

  // One byte of a frame in progress.
  Heard Step(uint8_t byte);
  Heard TakeBodyByte(uint8_t byte);

  State state_ = State::Hunt;
  uint8_t address_ = 0;
  uint8_t length_ = 0;
  // The frame in progress as it came, from its start byte on, and the bytes
  // after it still to be stepped: when a frame breaks, the bytes after its
  // start byte are stepped again.
  std::vector<uint8_t> heard_;
  size_t next_ = 0;
  std::vector<uint8_t> body_;  // payload and CRC, undoubled
  std::deque<ParsedFrame> frames_;
  size_t broken_frames_ = 0;
};

}  // namespace volmar::sim
