// The memory block write (command 17): 64 data bytes to a 16-bit address of
// the terminal's memory, as the FLASH test and the EEPROM download send it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "command_codes.h"
#include "frame_codec.h"

namespace volmar {

inline constexpr size_t kMemoryBlockSize = 64;
inline constexpr uint8_t kMemoryBlockRequestLength = 3 + kMemoryBlockSize;

// Writes the whole request into `request`: the address low byte first, then
// the 64 bytes from `data`.
inline void PutMemoryBlockWrite(RequestBufferArea& request, uint16_t address, const uint8_t* data) {
  request[0] = command::kMemoryBlockWrite;
  request[1] = static_cast<uint8_t>(address & 0xFF);
  request[2] = static_cast<uint8_t>(address >> 8);
  std::copy_n(data, kMemoryBlockSize, request.begin() + 3);
}

}  // namespace volmar
