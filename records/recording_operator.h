// The operator a recorded procedure sees: it passes everything on to the
// real one and notes what the record keeps of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/link.h"
#include "procedures/operator.h"
#include "records/record.h"

namespace volmar::records {

class RecordingOperator final : public Operator {
 public:
  RecordingOperator(Operator& inner, const Link& link);

  uint8_t Address() override { return inner_.Address(); }
  uint16_t EepromAddress() override { return inner_.EepromAddress(); }
  void ShowMessage(std::string_view text) override;
  void ShowFileError(std::string_view text, const std::string& path, int system_error) override;
  std::string ChooseFile(FileDialog dialog) override;
  void SetProgress(int percent) override { inner_.SetProgress(percent); }
  void ShowNvramText(const ByteText<16>& text) override { inner_.ShowNvramText(text); }
  void WaitingForKey(bool waiting) override { inner_.WaitingForKey(waiting); }
  bool AbandonRequested() override { return inner_.AbandonRequested(); }
  bool StopRequested() override { return inner_.StopRequested(); }
  void ShowBlocks(size_t done, size_t total) override;
  void ShowLinkCounters(const LinkCounters& counters) override {
    inner_.ShowLinkCounters(counters);
  }

  // Every message box text shown, in order.
  const std::vector<std::string>& messages() const { return messages_; }
  // The file chosen, as it was when chosen; none when none was.
  const std::optional<SentFile>& file() const { return file_; }
  // Blocks whose exchange took more than one attempt.
  uint32_t retried_blocks() const { return retried_blocks_; }

 private:
  Operator& inner_;
  const Link& link_;
  std::vector<std::string> messages_;
  std::optional<SentFile> file_;
  uint32_t retried_blocks_ = 0;
  // The link's counters when the last block was through.
  LinkCounters counted_;
};

}  // namespace volmar::records
