// Progress of a long transfer on stderr: on a terminal a bar that redraws in
// place, with the blocks done, the time spent and the time left; in a log
// or a pipe a plain line at every 10 %, with no carriage returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "link/clock.h"

namespace volmar::cli {

class ProgressMeter {
 public:
  // `out` is nullptr when nothing is to be shown (--quiet).
  ProgressMeter(std::ostream* out, bool on_terminal, Clock& clock)
      : out_(out), on_terminal_(on_terminal), clock_(clock) {}

  // A new transfer starts; `label` names it in the plain lines.
  void Start(const char* label);
  void Blocks(size_t done, size_t total);
  // Ends the bar's line, if one was drawn.
  void Finish();

 private:
  void DrawBar(size_t done, size_t total, uint64_t elapsed_us, uint64_t left_us);
  void WriteLine(size_t done, size_t total, uint64_t elapsed_us, uint64_t left_us);

  std::ostream* out_;
  bool on_terminal_;
  Clock& clock_;
  const char* label_ = "";
  uint64_t start_us_ = 0;
  size_t last_tenth_ = 0;
  bool bar_drawn_ = false;
};

}  // namespace volmar::cli
