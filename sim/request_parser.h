// Gathers request frames from the bytes a terminal hears on the line:
// AA, address, ~address, N, ~N, then N payload bytes and their CRC-16 with
// every 0xAA doubled. A frame that breaks a rule (a complement, a lone 0xAA,
// the CRC) is dropped without an answer, and the search for the next start
// byte begins again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace volmar::sim {

class RequestParser {
 public:
  // Takes one byte from the line; true when it completed a valid frame,
  // whose address() and payload() then hold it until the next call.
  bool Feed(uint8_t byte);

  uint8_t address() const { return address_; }
  // The N request bytes, undoubled, without the CRC.
  const std::vector<uint8_t>& payload() const { return payload_; }
  // Frames dropped for breaking a rule.
  size_t broken_frames() const { return broken_frames_; }

 private:
  enum class State { Hunt, Address, AddressCheck, Length, LengthCheck, Body, BodyAfterAA };

  // Drops the frame in progress; a 0xAA that broke it may start the next one.
  void Break(uint8_t byte);
  bool TakeBodyByte(uint8_t byte);

  State state_ = State::Hunt;
  uint8_t address_ = 0;
  uint8_t length_ = 0;
  std::vector<uint8_t> payload_;
  std::vector<uint8_t> body_;  // payload and CRC, undoubled
  size_t broken_frames_ = 0;
};

}  // namespace volmar::sim
