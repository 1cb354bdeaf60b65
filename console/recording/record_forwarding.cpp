/*
 * A single worker thread sleeps until it is poked, told to stop or, after an attempt that left
 * work, the retry time runs out. It then makes one attempt and reports it. The mutex guards only
 * the two flags, so a poke that arrives during an attempt is kept and starts another round.
 */
#include "console/recording/record_forwarding.h"

#include <chrono>
#include <exception>

namespace volmar {

// The thread starts in this initialiser list and uses the other members at once, so thread_ must
// stay declared last.
RecordForwarding::RecordForwarding(records::RecorderOptions options, Report report)
    : options_(std::move(options)), report_(std::move(report)), thread_([this] { Loop(); }) {}

RecordForwarding::~RecordForwarding() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RecordForwarding::Poke() {
  {
    std::lock_guard lock(mutex_);
    poked_ = true;
  }
  wake_.notify_one();
}

void RecordForwarding::Loop() {
  bool retry = false;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      const auto woken = [this] { return stop_ || poked_; };
      if (retry)
        wake_.wait_for(lock, std::chrono::seconds(kRetrySeconds), woken);
      else
        wake_.wait(lock, woken);
      if (stop_) return;
      poked_ = false;
    }
    const records::ForwardResult result = ForwardOnce();
    // Two records waiting without an error still mean a timed retry.
    retry = result.waiting > 0 || !result.error.empty();
    report_(result);
  }
}

records::ForwardResult RecordForwarding::ForwardOnce() {
  records::ForwardResult result;
  try {
    if (!recorder_) recorder_ = records::OpenRecorder(options_);
    result = recorder_->Forward();
  } catch (const std::exception& error) {
    // The station's file cannot be read now; the next attempt opens it again.
    recorder_.reset();
    result.error = error.what();
  }
  return result;
}

}  // namespace volmar
