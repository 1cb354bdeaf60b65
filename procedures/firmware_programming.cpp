#include "procedures/firmware_programming.h"

#include <algorithm>
#include <array>
#include <string>

#include "link/protocol/requests.h"
#include "link/protocol/status_codes.h"
#include "procedures/data_file.h"
#include "procedures/progress_report.h"

namespace volmar {

namespace {

constexpr size_t kImageSize = 65536;
constexpr uint32_t kFirstBlock = 96;  // 0x1800
constexpr uint32_t kLastBlock = 960;  // 0xF000, carries the CRC
constexpr size_t kProgramAreaStart = kFirstBlock * kMemoryBlockSize;
constexpr size_t kProgramAreaSize = kLastBlock * kMemoryBlockSize - kProgramAreaStart;  // 55,296
constexpr size_t kCrcAt = kLastBlock * kMemoryBlockSize;                                // 0xF000
constexpr size_t kSentSize = (kLastBlock + 1 - kFirstBlock) * kMemoryBlockSize;         // 55,360

// The terminal needs time to erase its program memory before the blocks.
constexpr uint32_t kEraseMs = 5000;
constexpr uint16_t kBlockReplyWait = 25;
constexpr uint16_t kAfterBlockReplyWait = 50;

// The whole image in one fixed buffer; what a short file does not fill reads
// 0xFF, the value of erased program memory.
using Image = std::array<uint8_t, kImageSize>;

uint16_t FirmwareCrc(Link& link, const Image& image) {
  std::copy_n(image.begin() + kProgramAreaStart, kProgramAreaSize, link.RequestBuffer.begin());
  return link.Crc16(static_cast<uint16_t>(kProgramAreaSize));
}

// Block `n` of the image; the last one carries the CRC.
uint8_t PutBlock(Link& link, const Image& image, uint32_t n, uint16_t crc) {
  const auto address = static_cast<uint16_t>(n * kMemoryBlockSize);
  const std::span<const uint8_t, kMemoryBlockSize> data(image.data() + address, kMemoryBlockSize);
  return n == kLastBlock ? PutLastFirmwareBlock(link.RequestBuffer, address, data, crc)
                         : PutFirmwareBlock(link.RequestBuffer, address, data);
}
}  // namespace

ProcedureResult ProgramFirmware(Link& link, Operator& op) {
  Image image;
  image.fill(0xFF);
  // A short file is no error: the rest of the image stays erased.
  const auto loaded = LoadChosenFile(op, FileDialog::Firmware, image.data(), image.size());
  if (const auto* ended = std::get_if<ProcedureResult>(&loaded)) return *ended;
  const uint64_t whole_size = std::get<DataFileRead>(loaded).whole_size;

  // Any accepted reply will do, whatever its status.
  if (!link.Transact(PutEnterProgramming(link.RequestBuffer), op.Address()).accepted()) {
    return EndWith(op, ProcedureOutcome::NoAnswer, "iletişim hatası");
  }
  link.Pause(kEraseMs);

  const uint16_t crc = FirmwareCrc(link, image);
  // The image as the blocks carry it, the CRC in place of 0xF000 and 0xF001
  // (the last block takes the CRC apart and leaves those two bytes out).
  image[kCrcAt] = static_cast<uint8_t>(crc & 0xFF);
  image[kCrcAt + 1] = static_cast<uint8_t>(crc >> 8);
  op.SendingFile(std::span(image).subspan(kProgramAreaStart, kSentSize), whole_size);
  ProgressReport progress(op);
  for (uint32_t n = kFirstBlock; n <= kLastBlock; ++n) {
    if (op.StopRequested()) return EndWith(op, ProcedureOutcome::Stopped);
    const uint8_t length = PutBlock(link, image, n, crc);
    // Left at 50 ms after each block, not at the baud rate's wait: the end
    // of programming below waits that long too.
    link.UseFirmwareProgrammingReplyWait(kBlockReplyWait);
    const ExchangeOutcome written = link.Transact(length, op.Address());
    link.UseFirmwareProgrammingReplyWait(kAfterBlockReplyWait);
    if (!written.accepted()) return EndWith(op, ProcedureOutcome::NoAnswer, " İletişim Hatası !");
    if (written.status == status::kEepromWriteError) {
      return EndWith(op, ProcedureOutcome::Failed, std::to_string(n) + " EEprom Yazma Hatası !");
    }
    if (written.status != status::kOk) {
      return EndWith(op, ProcedureOutcome::Failed, "QTN PROGRAMLANAMADI !");
    }
    progress.Set(static_cast<int>((n - kFirstBlock) * 100 / (kLastBlock - kFirstBlock)));
    op.ShowBlocks(n - kFirstBlock + 1, kLastBlock - kFirstBlock + 1);
  }

  progress.Set(0);
  // Its outcome shows in STATUS only.
  link.Transact(PutEndProgramming(link.RequestBuffer), op.Address());
  return EndWith(op, ProcedureOutcome::Passed, kFirmwareProgrammed);
}

}  // namespace volmar
