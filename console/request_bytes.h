// Numbers as the terminal takes them in a request: least significant byte
// first, clock fields in packed BCD.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame_codec.h"

namespace volmar {

inline void PutLe16(volmar::RequestBufferArea& request, size_t at, uint32_t value) {
  request[at] = static_cast<uint8_t>(value);
  request[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(volmar::RequestBufferArea& request, size_t at, uint32_t value) {
  PutLe16(request, at, value);
  PutLe16(request, at + 2, value >> 16);
}

// Packed BCD of the last two decimal digits: 24 becomes 0x24.
inline uint8_t Bcd(int value) {
  const int two_digits = ((value % 100) + 100) % 100;
  return static_cast<uint8_t>((two_digits / 10) * 16 + two_digits % 10);
}

}  // namespace volmar
