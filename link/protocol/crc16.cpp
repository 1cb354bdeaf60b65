/*
 * Folds each byte into a two-byte remainder by parity and rotations, without a table; empty input
 * gives 0.
 */
#include "link/protocol/crc16.h"

namespace volmar {

uint16_t Crc16(const uint8_t* data, size_t count) {
  uint8_t hi = 0;
  uint8_t lo = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t x = data[i] ^ lo;
    lo = hi;
    const uint8_t h = x;
    bool c = OddParity(x);
    if (c) lo ^= 0x01;
    RotateRightThroughCarry(x, c);
    if (c) lo ^= 0x40;
    c = (x & 0x80) != 0;
    x ^= h;
    RotateRightThroughCarry(x, c);
    hi = x;
    if (c) lo ^= 0x80;
  }
  // The single byte 0x01 ends with hi 0xC0 and lo 0xC1: 0xC0C1.
  return static_cast<uint16_t>(hi << 8 | lo);
}

}  // namespace volmar
