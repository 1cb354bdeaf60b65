// The operator a recorded procedure sees: it passes everything on to the
// real one and notes what the record keeps of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/link.h"
#include "procedures/operator.h"
#include "records/record.h"

namespace volmar::records {

class RecordingOperator final : public Operator {
 public:
  // `clock` times the operator's boxes and dialogs, which are not the
  // procedure's own time.
  RecordingOperator(Operator& inner, const Link& link, Clock& clock);

  uint8_t Address() override { return inner_.Address(); }
  uint16_t EepromAddress() override { return inner_.EepromAddress(); }
  void ShowMessage(std::string_view text) override;
  void ShowFileError(std::string_view text, const std::string& path, int system_error) override;
  std::string ChooseFile(FileDialog dialog) override;
  void SendingFile(std::span<const uint8_t> sent, uint64_t whole_size) override;
  void SetProgress(int percent) override { inner_.SetProgress(percent); }
  void ShowNvramText(const ByteText<16>& text) override { inner_.ShowNvramText(text); }
  void WaitingForKey(bool waiting) override { inner_.WaitingForKey(waiting); }
  bool AbandonRequested() override { return inner_.AbandonRequested(); }
  bool StopRequested() override { return inner_.StopRequested(); }
  void ShowBlocks(size_t done, size_t total) override;
  void ShowLinkCounters(const LinkCounters& counters) override {
    inner_.ShowLinkCounters(counters);
  }

  // Called when the operator has chosen a file, before the procedure reads
  // it; when it returns false the procedure is handed no file and ends as if
  // the dialog had been cancelled.
  void set_on_file_chosen(std::function<bool()> on_file_chosen) {
    on_file_chosen_ = std::move(on_file_chosen);
  }

  // Every message box text shown, in order.
  const std::vector<std::string>& messages() const { return messages_; }
  // The file chosen, with what the procedure sent of it; none when none was
  // chosen. A run that ended before it sent anything of the file keeps its
  // name alone.
  const std::optional<SentFile>& file() const { return file_; }
  // Blocks whose exchange took more than one attempt.
  uint32_t retried_blocks() const { return retried_blocks_; }
  // Microseconds spent in the operator's boxes and dialogs and in noting the
  // file: time of the run that is not the procedure's own.
  uint64_t aside_us() const { return aside_us_; }

 private:
  // Runs `call`, its time counted aside.
  template <typename Call>
  auto Aside(Call&& call);

  Operator& inner_;
  const Link& link_;
  Clock& clock_;
  std::function<bool()> on_file_chosen_;
  std::vector<std::string> messages_;
  std::optional<SentFile> file_;
  uint32_t retried_blocks_ = 0;
  uint64_t aside_us_ = 0;
  // The link's counters when the last block was through.
  LinkCounters counted_;
};

}  // namespace volmar::records
