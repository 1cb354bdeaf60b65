/*
 * Turns block counts into a redrawn bar or into plain lines, with the time left estimated from the
 * average pace since Start. Start resets the state for each transfer, Blocks reports the running
 * total, and Finish closes the bar's line.
 */
#include "cli/progress_meter.h"
#include "cli/messages.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace volmar::cli {

namespace {

constexpr size_t kBarWidth = 30;

// m:ss, or h:mm:ss from an hour on.
std::string Duration(uint64_t us) {
  // Whole seconds, rounded down: 3725 s gives 1:02:05 and 125 s gives 2:05.
  const uint64_t seconds = us / 1'000'000;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

}  // namespace

void ProgressMeter::Start(const char* label) {
  // Only the pointer is kept, so the text must live as long as lines are written.
  label_ = label;
  start_us_ = clock_.NowUs();
  last_tenth_ = 0;
  bar_drawn_ = false;
}

void ProgressMeter::Blocks(size_t done, size_t total) {
  // Both counts are divisors below.
  if (out_ == nullptr || total == 0 || done == 0) return;
  // With 10 of 40 blocks done in 20 s, a block takes 2 s and the other 30 take 60 s.
  const uint64_t elapsed_us = clock_.NowUs() - start_us_;
  // The blocks so far set the pace of the rest.
  const uint64_t left_us = elapsed_us / done * (total - done);
  if (on_terminal_) {
    DrawBar(done, total, elapsed_us, left_us);
    return;
  }
  // 7 of 64 blocks is tenth 1. A jump over several tenths writes one line, not one for each.
  const size_t tenth = done * 10 / total;
  if (tenth <= last_tenth_) return;
  last_tenth_ = tenth;
  WriteLine(done, total, elapsed_us, left_us);
}

void ProgressMeter::Finish() {
  if (out_ != nullptr && bar_drawn_) *out_ << '\n' << std::flush;
  // A second Finish then adds no empty line.
  bar_drawn_ = false;
}

void ProgressMeter::DrawBar(size_t done, size_t total, uint64_t elapsed_us, uint64_t left_us) {
  // `done` must not exceed `total`, or the count of dashes would wrap below zero. 20 of 40 blocks
  // fill 15 of the 30 places.
  const size_t filled = done * kBarWidth / total;
  *out_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '-') << "] "
        << Fill(_("%1/%2 blocks  %3 elapsed  %4 left"),
                {std::to_string(done), std::to_string(total), Duration(elapsed_us),
                 Duration(left_us)})
        << ' ' << std::flush;
  bar_drawn_ = true;
}

void ProgressMeter::WriteLine(size_t done, size_t total, uint64_t elapsed_us, uint64_t left_us) {
  *out_ << label_ << ": "
        << Fill(_("%1% (%2/%3 blocks), %4 elapsed, %5 left"),
                {std::to_string(done * 100 / total), std::to_string(done), std::to_string(total),
                 Duration(elapsed_us), Duration(left_us)})
        << '\n'
        << std::flush;
}

}  // namespace volmar::cli
