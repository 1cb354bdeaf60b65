#include "records/recording_operator.h"

#include "records/sent_file.h"

namespace volmar::records {

RecordingOperator::RecordingOperator(Operator& inner, const Link& link, Clock& clock)
    : inner_(inner), link_(link), clock_(clock), counted_(link.LinkCounters) {}

template <typename Call>
auto RecordingOperator::Aside(Call&& call) {
  const uint64_t from_us = clock_.NowUs();
  struct Count {
    RecordingOperator& self;
    uint64_t from_us;
    ~Count() { self.aside_us_ += self.clock_.NowUs() - from_us; }
  } count{*this, from_us};
  return call();
}

void RecordingOperator::ShowMessage(std::string_view text) {
  messages_.emplace_back(text);
  Aside([&] { inner_.ShowMessage(text); });
}

void RecordingOperator::ShowFileError(std::string_view text, const std::string& path,
                                      int system_error) {
  messages_.emplace_back(text);
  Aside([&] { inner_.ShowFileError(text, path, system_error); });
}

std::string RecordingOperator::ChooseFile(FileDialog dialog) {
  std::string path = Aside([&] { return inner_.ChooseFile(dialog); });
  if (path.empty()) return path;
  if (on_file_chosen_ && !Aside(on_file_chosen_)) return {};
  // Known by its name until the procedure tells what it sends of it.
  file_ = SentFile{.name = path};
  // Counted from here; an attempt taken again by the exchange that enters
  // programming mode counts with the first block.
  counted_ = link_.LinkCounters;
  return path;
}

void RecordingOperator::SendingFile(std::span<const uint8_t> sent, uint64_t whole_size) {
  Aside([&] {
    file_ = SentFileOf(file_ ? file_->name : std::string(), sent, whole_size);
    inner_.SendingFile(sent, whole_size);
  });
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
