#include "procedures/flash_check.h"

#include <algorithm>
#include <array>
#include "link/protocol/requests.h"
#include "link/protocol/status_codes.h"

namespace volmar {

namespace {
constexpr size_t kBlocks = 4;
constexpr uint32_t kPatternRange = 255;
// Writing the terminal's memory is slow: each block gets 750 ms to answer.
constexpr uint16_t kBlockReplyWait = 750;
}  // namespace

ProcedureResult RunFlashTest(Link& link, Operator& op, PatternRandom& random) {
  std::array<uint8_t, kBlocks * kMemoryBlockSize> pattern{};
  // Drawn in order: position 0 first.
  std::generate(pattern.begin(), pattern.end(),
                [&random] { return static_cast<uint8_t>(random(kPatternRange)); });

  for (size_t k = 0; k < kBlocks; ++k) {
    if (op.StopRequested()) return EndWith(op, ProcedureOutcome::Stopped);
    const auto address = static_cast<uint16_t>(k * kMemoryBlockSize);
    const std::span<const uint8_t, kMemoryBlockSize> block(pattern.data() + address,
                                                           kMemoryBlockSize);
    const ExchangeOutcome written = link.TransactWithReplyWait(
        PutMemoryBlockWrite(link.RequestBuffer, address, block), op.Address(), kBlockReplyWait);
    // The STATUS field already tells of a lost link.
    if (!written.accepted()) return EndWith(op, ProcedureOutcome::NoAnswer);
    if (written.status != status::kOk) {
      return EndWith(op, ProcedureOutcome::Failed, "FLASH PROGRAMLANAMADI !");
    }
  }
  return EndWith(op, ProcedureOutcome::Passed, kFlashTestPassed);
}

}  // namespace volmar
