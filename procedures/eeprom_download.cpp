#include "procedures/eeprom_download.h"

#include <array>

#include "link/protocol/requests.h"
#include "link/protocol/status_codes.h"
#include "procedures/data_file.h"
#include "procedures/progress_report.h"

namespace volmar {

namespace {
constexpr size_t kFileLimit = 32768;
constexpr uint16_t kBlockReplyWait = 100;
}  // namespace

ProcedureResult DownloadToEeprom(Link& link, Operator& op) {
  // The last block is filled up with 0xFF, the value of erased EEPROM.
  std::array<uint8_t, kFileLimit> file;
  file.fill(0xFF);
  const auto loaded = LoadChosenFile(op, FileDialog::DataFile, file.data(), file.size());
  if (const auto* ended = std::get_if<ProcedureResult>(&loaded)) return *ended;
  const DataFileRead read = std::get<DataFileRead>(loaded);
  ProgressReport progress(op);
  progress.Set(0);

  const size_t blocks = (read.size + kMemoryBlockSize - 1) / kMemoryBlockSize;
  // The blocks carry the 0xFF that fills up the last one too.
  op.SendingFile(std::span(file).first(blocks * kMemoryBlockSize), read.whole_size);
  uint16_t address = op.EepromAddress();
  for (size_t k = 1; k <= blocks; ++k) {
    if (op.StopRequested()) return EndWith(op, ProcedureOutcome::Stopped);
    const std::span<const uint8_t, kMemoryBlockSize> block(file.data() + (k - 1) * kMemoryBlockSize,
                                                           kMemoryBlockSize);
    const ExchangeOutcome written = link.TransactWithReplyWait(
        PutMemoryBlockWrite(link.RequestBuffer, address, block), op.Address(), kBlockReplyWait);
    // The STATUS field already tells of a lost link.
    if (!written.accepted()) return EndWith(op, ProcedureOutcome::NoAnswer);
    address = static_cast<uint16_t>(address + kMemoryBlockSize);
    if (written.status != status::kOk) {
      return EndWith(op, ProcedureOutcome::Failed, "EEprom PROGRAMLANAMADI !");
    }
    progress.Set(static_cast<int>(static_cast<double>(k) / static_cast<double>(blocks) * 100));
    op.ShowBlocks(k, blocks);
  }
  progress.Set(0);
  return EndWith(op, ProcedureOutcome::Passed);
}

}  // namespace volmar
