#include "link/protocol/crc16.h"

#include <array>

namespace volmar {
namespace {

// What one byte does to the CRC's two bytes, with x the byte XOR the low
// byte: the high byte becomes `high`, the low byte the old high byte XOR `low`.
struct ByteStep {
  uint8_t high = 0;
  uint8_t low = 0;
};

constexpr ByteStep ControllerStep(uint8_t x) {
  ByteStep step;
  const uint8_t h = x;
  bool c = OddParity(x);
  if (c) step.low ^= 0x01;
  RotateRightThroughCarry(x, c);
  if (c) step.low ^= 0x40;
  c = (x & 0x80) != 0;
  x ^= h;
  RotateRightThroughCarry(x, c);
  step.high = x;
  if (c) step.low ^= 0x80;
  return step;
}

constexpr std::array<ByteStep, 256> ByteSteps() {
  std::array<ByteStep, 256> steps{};
  for (size_t x = 0; x < steps.size(); ++x) steps[x] = ControllerStep(static_cast<uint8_t>(x));
  return steps;
}

constexpr std::array<ByteStep, 256> kByteSteps = ByteSteps();

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t count) {
  uint8_t hi = 0;
  uint8_t lo = 0;
  for (size_t i = 0; i < count; ++i) {
    const ByteStep& step = kByteSteps[data[i] ^ lo];
    lo = hi ^ step.low;
    hi = step.high;
  }
  return static_cast<uint16_t>(hi << 8 | lo);
}

}  // namespace volmar
