// The terminal's own CRC-16, held against the published check value and the
// textbook bit-serial form rather than against the console's CRC.
#include "sim/crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace volmar::sim {
namespace {

uint16_t Crc(const char* text) {
  return Crc16(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

uint16_t BitSerialCrc(const std::vector<uint8_t>& data) {
  uint16_t crc = 0;
  for (uint8_t b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

TEST(SimCrc16, CheckValueAndKnownFrames) {
  EXPECT_EQ(Crc("123456789"), 0xBB3D);
  EXPECT_EQ(Crc16(nullptr, 0), 0);
  EXPECT_EQ(Crc("F"), 0xF281);  // command 70 alone
  const uint8_t b = 0x98;
  EXPECT_EQ(Crc16(&b, 1), 0xAA01);  // a CRC byte of 0xAA, doubled on the line
}

TEST(SimCrc16, MatchesBitSerialFormOnRandomData) {
  std::mt19937 random(4321);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> data(random() % 300);
    for (auto& byte : data) byte = static_cast<uint8_t>(random());
    EXPECT_EQ(Crc16(data.data(), data.size()), BitSerialCrc(data)) << "length " << data.size();
  }
}

}  // namespace
}  // namespace volmar::sim
