#include "records/recording_operator.h"

#include "records/sent_file.h"

namespace volmar::records {

RecordingOperator::RecordingOperator(Operator& inner, const Link& link)
    : inner_(inner), link_(link), counted_(link.LinkCounters) {}

void RecordingOperator::ShowMessage(std::string_view text) {
  messages_.emplace_back(text);
  inner_.ShowMessage(text);
}

void RecordingOperator::ShowFileError(std::string_view text, const std::string& path,
                                      int system_error) {
  messages_.emplace_back(text);
  inner_.ShowFileError(text, path, system_error);
}

std::string RecordingOperator::ChooseFile(FileDialog dialog) {
  std::string path = inner_.ChooseFile(dialog);
  if (!path.empty()) {
    file_ = ReadSentFile(path);
    // A file that cannot be read is recorded by its name alone.
    if (!file_) file_ = SentFile{path, 0, {}};
  }
  // Counted from here; an attempt taken again by the exchange that enters
  // programming mode counts with the first block.
  counted_ = link_.LinkCounters;
  return path;
}

void RecordingOperator::ShowBlocks(size_t done, size_t total) {
  // Each block is one exchange: frames written beyond one per exchange are
  // attempts after the first.
  const LinkCounters& now = link_.LinkCounters;
  const int64_t exchanges = int64_t{now.PS} - counted_.PS;
  const int64_t frames = int64_t{now.TPS} - counted_.TPS;
  if (exchanges > 0 && frames > exchanges) ++retried_blocks_;
  counted_ = now;
  inner_.ShowBlocks(done, total);
}

}  // namespace volmar::records
