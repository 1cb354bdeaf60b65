/*
 * Turns a stream of line bytes into checked request frames with a state machine that can go back.
 * Feed() keeps the bytes of the frame in progress and steps them through Step(); when a check
 * fails, it steps the same bytes again from just behind the failed start byte. Frames that pass
 * wait in a queue for TakeFrame(), whatever address they carry.
 */
#include "sim/request_parser.h"

#include "sim/crc16.h"
#include "sim/protocol_numbers.h"

namespace volmar::sim {

void RequestParser::Feed(uint8_t byte) {
  heard_.push_back(byte);
  while (next_ < heard_.size()) {
    const uint8_t next = heard_[next_++];
    if (state_ == State::Hunt) {
      if (next != framing::kStartByte) continue;
      // A frame starts: what came before it was noise.
      heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(next_ - 1));
      next_ = 1;
      state_ = State::Address;
      continue;
    }
    switch (Step(next)) {
      case Heard::More:
        break;
      case Heard::Whole:
        heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(next_));
        next_ = 0;
        state_ = State::Hunt;
        break;
      case Heard::Broken:
        // Dropped, and searched again from the byte after its start byte.
        ++broken_frames_;
        // The broken frame's start byte stays at index 0 and is passed over, so each retry begins
        // further on. From AA 01 AA 01 FE the second AA breaks the complement, and the search then
        // finds it as a new start.
        next_ = 1;
        state_ = State::Hunt;
        break;
    }
  }
  // While hunting, the bytes already stepped cannot start a frame, so noise does not pile up.
  if (state_ == State::Hunt) {
    heard_.clear();
    next_ = 0;
  }
}

bool RequestParser::TakeFrame(ParsedFrame& frame) {
  if (frames_.empty()) return false;
  frame = std::move(frames_.front());
  frames_.pop_front();
  return true;
}

RequestParser::Heard RequestParser::Step(uint8_t byte) {
  switch (state_) {
    case State::Hunt:
      return Heard::More;  // Feed finds the start byte
    case State::Address:
      address_ = byte;
      state_ = State::AddressCheck;
      return Heard::More;
    case State::AddressCheck:
      if (byte != static_cast<uint8_t>(0xFF - address_)) return Heard::Broken;
      state_ = State::Length;
      return Heard::More;
    case State::Length:
      length_ = byte;
      state_ = State::LengthCheck;
      return Heard::More;
    case State::LengthCheck:
      if (byte != static_cast<uint8_t>(0xFF - length_)) return Heard::Broken;
      body_.clear();
      state_ = State::Body;
      return Heard::More;
    case State::Body:
      if (byte == framing::kStartByte) {
        state_ = State::BodyAfterAA;
        return Heard::More;
      }
      return TakeBodyByte(byte);
    case State::BodyAfterAA:
      if (byte != framing::kStartByte)
        return Heard::Broken;  // a lone 0xAA: the sender started anew
      state_ = State::Body;
      return TakeBodyByte(framing::kStartByte);
  }
  return Heard::More;
}

RequestParser::Heard RequestParser::TakeBodyByte(uint8_t byte) {
  body_.push_back(byte);
  // A length of 0 makes a whole frame too, with two CRC bytes and an empty payload.
  if (body_.size() < size_t{length_} + 2) return Heard::More;
  const uint16_t sent = static_cast<uint16_t>(body_[length_] | body_[length_ + 1] << 8);
  if (Crc16(body_.data(), length_) != sent) return Heard::Broken;
  frames_.push_back({address_, {body_.begin(), body_.begin() + length_}});
  return Heard::Whole;
}

}  // namespace volmar::sim
