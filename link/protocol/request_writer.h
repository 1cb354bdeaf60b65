// A cursor that writes one request into the RequestBuffer from byte 0 on and
// counts its length, so that no length is counted by hand. Numbers go out as
// the terminal takes them: least significant byte first unless the field says
// otherwise. A request is at most 255 bytes (its length is one byte on the
// wire); what would go beyond is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/protocol/frame_codec.h"

namespace volmar {

class RequestWriter {
 public:
  static constexpr size_t kMaxLength = 255;

  explicit RequestWriter(RequestBufferArea& buffer) : buffer_(buffer) {}

  RequestWriter& Byte(uint32_t value) {
    if (length_ < kMaxLength) buffer_[length_++] = static_cast<uint8_t>(value);
    return *this;
  }
  // The low 16 bits, least significant byte first.
  RequestWriter& Le16(uint32_t value) { return Byte(value).Byte(value >> 8); }
  // The low 16 bits, most significant byte first.
  RequestWriter& Be16(uint32_t value) { return Byte(value >> 8).Byte(value); }
  RequestWriter& Le32(uint32_t value) { return Le16(value).Le16(value >> 16); }
  RequestWriter& Bytes(std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes) Byte(b);
    return *this;
  }
  RequestWriter& Repeat(uint8_t value, size_t count) {
    for (size_t i = 0; i < count; ++i) Byte(value);
    return *this;
  }

  // The bytes written so far: the length to hand to Transact.
  uint8_t length() const { return static_cast<uint8_t>(length_); }

 private:
  RequestBufferArea& buffer_;
  size_t length_ = 0;
};

}  // namespace volmar
