// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final
// inversion), as the terminals' 8-bit controllers compute it: a byte at a
// time, with a parity and a rotate through carry, and without a table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace volmar {

// True when `value` has an odd number of one bits.
constexpr bool OddParity(uint8_t value) {
  value ^= static_cast<uint8_t>(value >> 4);
  value ^= static_cast<uint8_t>(value >> 2);
  value ^= static_cast<uint8_t>(value >> 1);
  return (value & 1) != 0;
}

// Bit 0 of `value` becomes the new carry, the value moves one bit right and
// the old carry enters at bit 7.
constexpr void RotateRightThroughCarry(uint8_t& value, bool& carry) {
  const bool out = (value & 1) != 0;
  value = static_cast<uint8_t>((value >> 1) | (carry ? 0x80 : 0x00));
  carry = out;
}

uint16_t Crc16(const uint8_t* data, size_t count);

}  // namespace volmar
