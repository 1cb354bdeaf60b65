#include "sim/crc16.h"

#include <array>

namespace volmar::sim {
namespace {

constexpr uint16_t kReflectedPolynomial = 0xA001;

// The CRC of one byte value shifted through the register eight times, bit
// by bit: what that byte does to the low byte of the running CRC.
constexpr std::array<uint16_t, 256> ByteTable() {
  std::array<uint16_t, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kReflectedPolynomial)
                      : static_cast<uint16_t>(crc >> 1);
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kByteTable = ByteTable();

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kByteTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

}  // namespace volmar::sim
