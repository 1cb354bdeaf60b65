#include "request_parser.h"

#include "crc16.h"
#include "frame_codec.h"

namespace volmar::sim {

bool RequestParser::Feed(uint8_t byte) {
  switch (state_) {
    case State::Hunt:
      if (byte == kStartByte) state_ = State::Address;
      return false;
    case State::Address:
      address_ = byte;
      state_ = State::AddressCheck;
      return false;
    case State::AddressCheck:
      if (byte != static_cast<uint8_t>(0xFF - address_)) {
        Break(byte);
        return false;
      }
      state_ = State::Length;
      return false;
    case State::Length:
      length_ = byte;
      state_ = State::LengthCheck;
      return false;
    case State::LengthCheck:
      if (byte != static_cast<uint8_t>(0xFF - length_)) {
        Break(byte);
        return false;
      }
      body_.clear();
      state_ = State::Body;
      return false;
    case State::Body:
      if (byte == kStartByte) {
        state_ = State::BodyAfterAA;
        return false;
      }
      return TakeBodyByte(byte);
    case State::BodyAfterAA:
      if (byte != kStartByte) {
        // A lone 0xAA inside the body: the sender started a new frame.
        ++broken_frames_;
        state_ = State::Address;
        return Feed(byte);
      }
      state_ = State::Body;
      return TakeBodyByte(kStartByte);
  }
  return false;
}

void RequestParser::Break(uint8_t byte) {
  ++broken_frames_;
  state_ = byte == kStartByte ? State::Address : State::Hunt;
}

bool RequestParser::TakeBodyByte(uint8_t byte) {
  body_.push_back(byte);
  if (body_.size() < size_t{length_} + 2) return false;
  state_ = State::Hunt;
  const uint16_t sent = static_cast<uint16_t>(body_[length_] | body_[length_ + 1] << 8);
  if (Crc16(body_.data(), length_) != sent) {
    ++broken_frames_;
    return false;
  }
  payload_.assign(body_.begin(), body_.begin() + length_);
  return true;
}

}  // namespace volmar::sim
