#include "nvram_test.h"

#include "byte_text.h"
#include "command_codes.h"

namespace volmar {

namespace {
constexpr uint8_t kWrite = 0;
constexpr uint8_t kRead = 1;
constexpr size_t kPatternLength = 8;
constexpr uint32_t kPatternRange = 255;
}  // namespace

void RunNvramTest(Link& link, Operator& op, PatternRandom& random) {
  ByteText<16> expected;
  for (size_t i = 0; i < kPatternLength; ++i) {
    const auto value = static_cast<uint8_t>(random(kPatternRange));
    link.RequestBuffer[2 + i] = value;
    expected.Append(value);
  }
  link.RequestBuffer[0] = command::kNvram;
  link.RequestBuffer[1] = kWrite;
  link.Transact(2 + kPatternLength, op.Address());

  // A read without record 16 leaves the text empty, and the test fails.
  link.DeviceState.NvramText.Clear();
  link.RequestBuffer[0] = command::kNvram;
  link.RequestBuffer[1] = kRead;
  link.Transact(2, op.Address());

  op.ShowNvramText(link.DeviceState.NvramText);
  // Length-counted: a zero byte is compared like any other.
  op.ShowMessage(link.DeviceState.NvramText == expected ? "NVRAM Test Tamam!" : "NVRAM Test Hata!");
}

}  // namespace volmar
