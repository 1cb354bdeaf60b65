#include "procedures/nvram_check.h"

#include "link/protocol/byte_text.h"
#include "link/protocol/requests.h"

namespace volmar {

namespace {
constexpr uint32_t kPatternRange = 255;
}  // namespace

ProcedureResult RunNvramTest(Link& link, Operator& op, PatternRandom& random) {
  std::array<uint8_t, kNvramTextLength> pattern{};
  ByteText<16> expected;
  for (uint8_t& value : pattern) {
    value = static_cast<uint8_t>(random(kPatternRange));
    expected.Append(value);
  }
  AnswerRecord answers;
  answers(link.Transact(PutNvramWrite(link.RequestBuffer, pattern), op.Address()));

  // A read without record 16 leaves the text empty, and the test fails.
  link.DeviceState.NvramText.Clear();
  answers(link.Transact(PutNvramRead(link.RequestBuffer), op.Address()));

  op.ShowNvramText(link.DeviceState.NvramText);
  // Length-counted: a zero byte is compared like any other.
  if (link.DeviceState.NvramText == expected) {
    return EndWith(op, ProcedureOutcome::Passed, kNvramTestPassed);
  }
  return EndWith(op, answers.Failure(), "NVRAM Test Hata!");
}

}  // namespace volmar
