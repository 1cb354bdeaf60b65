#include "procedures/rs232_download.h"

#include <algorithm>
#include <array>

#include "link/protocol/requests.h"
#include "procedures/data_file.h"
#include "procedures/progress_report.h"

namespace volmar {

namespace {
constexpr size_t kFileLimit = 8192;
constexpr size_t kChunkSize = 64;
}  // namespace

ProcedureResult DownloadOverRs232(Link& link, Operator& op) {
  std::array<uint8_t, kFileLimit> file{};
  const auto loaded = LoadChosenFile(op, FileDialog::DataFile, file.data(), file.size());
  if (const auto* ended = std::get_if<ProcedureResult>(&loaded)) return *ended;
  const DataFileRead read = std::get<DataFileRead>(loaded);
  const size_t size = read.size;
  ProgressReport progress(op);
  progress.Set(0);
  op.SendingFile(std::span(file).first(size), read.whole_size);

  const size_t chunks = (size + kChunkSize - 1) / kChunkSize;
  size_t sent = 0;
  while (sent < size) {
    if (op.StopRequested()) return EndWith(op, ProcedureOutcome::Stopped);
    const size_t m = std::min(kChunkSize, size - sent);
    const uint8_t length = PutRs232Data(link.RequestBuffer, std::span(file).subspan(sent, m));
    // The terminal passes the bytes on at its own pace: 1 ms more per byte.
    const ExchangeOutcome chunk = link.TransactWithReplyWait(
        length, op.Address(), static_cast<uint16_t>(m + link.BaudReplyWait()));
    // The STATUS field already tells of a lost link.
    if (!chunk.accepted()) return EndWith(op, ProcedureOutcome::NoAnswer);
    sent += m;
    progress.Set(static_cast<int>(static_cast<double>(sent) / static_cast<double>(size) * 100));
    op.ShowBlocks((sent + kChunkSize - 1) / kChunkSize, chunks);
  }
  // An empty file ends here at once, having sent nothing.
  progress.Set(0);
  return EndWith(op, ProcedureOutcome::Passed);
}

}  // namespace volmar
