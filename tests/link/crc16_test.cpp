/*
 * Holds Crc16 to fixed results and then to a bit-by-bit computation over random buffers, so an
 * error in the fast form shows at lengths the fixed values do not reach. The parity and rotate
 * helpers are tested apart from it, with the carry of one rotation feeding the next.
 */
#include "link/protocol/crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace volmar::testing {
namespace {

uint16_t Crc(const char* text) {
  return Crc16(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

// The textbook bit-serial CRC-16/ARC, to hold the byte-wise form against.
uint16_t ReferenceCrc(const std::vector<uint8_t>& data) {
  uint16_t crc = 0;
  for (uint8_t b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

TEST(Crc16, CheckValueAndEmptyInput) {
  EXPECT_EQ(Crc("123456789"), 0xBB3D);
  EXPECT_EQ(Crc16(nullptr, 0), 0);
  EXPECT_EQ(Crc("F"), 0xF281);  // command 70 alone
  const uint8_t b = 0x98;
  EXPECT_EQ(Crc16(&b, 1), 0xAA01);
}

TEST(Crc16, MatchesBitSerialFormOnRandomData) {
  // The fixed seed gives the same 200 buffers of 0 to 299 bytes on each run, so a failure can be
  // repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> data(random() % 300);
    for (auto& b : data) b = static_cast<uint8_t>(random());
    EXPECT_EQ(Crc16(data.data(), data.size()), ReferenceCrc(data)) << "length " << data.size();
  }
}

TEST(Crc16, ParityAndRotateThroughCarry) {
  EXPECT_FALSE(OddParity(0x00));
  EXPECT_TRUE(OddParity(0x01));
  EXPECT_FALSE(OddParity(0xFF));
  EXPECT_TRUE(OddParity(0x80));
  EXPECT_TRUE(OddParity(0x7F));

  // Bit 0 leaves into the carry while the old carry enters at bit 7: 0x01 with carry set gives
  // 0x80 and carry set, and that carry then turns 0xFE into 0xFF and comes out clear.
  uint8_t value = 0x01;
  bool carry = true;
  RotateRightThroughCarry(value, carry);
  EXPECT_EQ(value, 0x80);
  EXPECT_TRUE(carry);
  value = 0xFE;
  RotateRightThroughCarry(value, carry);
  EXPECT_EQ(value, 0xFF);
  EXPECT_FALSE(carry);
}

}  // namespace
}  // namespace volmar::testing
