// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final
// inversion), computed a byte at a time with a parity and a rotate through
// carry as the terminals' 8-bit controllers do; no table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace volmar {

// True when `value` has an odd number of one bits.
bool OddParity(uint8_t value);

// Bit 0 of `value` becomes the new carry, the value moves one bit right and
// the old carry enters at bit 7.
void RotateRightThroughCarry(uint8_t& value, bool& carry);

uint16_t Crc16(const uint8_t* data, size_t count);

}  // namespace volmar
