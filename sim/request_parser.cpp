#include "request_parser.h"

#include "crc16.h"
#include "frame_codec.h"

namespace volmar::sim {

void RequestParser::Feed(uint8_t byte) {
  if (state_ != State::Hunt || byte == kStartByte) raw_.push_back(byte);
  Step(byte);
}

bool RequestParser::TakeFrame(ParsedFrame& frame) {
  if (frames_.empty()) return false;
  frame = std::move(frames_.front());
  frames_.pop_front();
  return true;
}

void RequestParser::Step(uint8_t byte) {
  switch (state_) {
    case State::Hunt:
      if (byte == kStartByte) state_ = State::Address;
      return;
    case State::Address:
      address_ = byte;
      state_ = State::AddressCheck;
      return;
    case State::AddressCheck:
      if (byte != static_cast<uint8_t>(0xFF - address_)) return Break();
      state_ = State::Length;
      return;
    case State::Length:
      length_ = byte;
      state_ = State::LengthCheck;
      return;
    case State::LengthCheck:
      if (byte != static_cast<uint8_t>(0xFF - length_)) return Break();
      body_.clear();
      state_ = State::Body;
      return;
    case State::Body:
      if (byte == kStartByte) {
        state_ = State::BodyAfterAA;
        return;
      }
      return TakeBodyByte(byte);
    case State::BodyAfterAA:
      if (byte != kStartByte) return Break();  // a lone 0xAA: the sender started anew
      state_ = State::Body;
      return TakeBodyByte(kStartByte);
  }
}

void RequestParser::Break() {
  ++broken_frames_;
  std::vector<uint8_t> again(raw_.begin() + 1, raw_.end());
  raw_.clear();
  state_ = State::Hunt;
  for (uint8_t byte : again) Feed(byte);
}

void RequestParser::TakeBodyByte(uint8_t byte) {
  body_.push_back(byte);
  if (body_.size() < size_t{length_} + 2) return;
  const uint16_t sent = static_cast<uint16_t>(body_[length_] | body_[length_ + 1] << 8);
  if (Crc16(body_.data(), length_) != sent) return Break();
  frames_.push_back({address_, {body_.begin(), body_.begin() + length_}});
  raw_.clear();
  state_ = State::Hunt;
}

}  // namespace volmar::sim
