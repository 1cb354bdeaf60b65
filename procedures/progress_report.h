// The progress bar as a procedure drives it: a value goes to the window only
// when it differs from the last one sent, so a long run repaints the bar only
// when it moves.
#pragma once

#include "procedures/operator.h"

namespace volmar {

class ProgressReport {
 public:
  explicit ProgressReport(Operator& op) : op_(op) {}
  // The first value of a run always goes out: the bar may show an old one.
  void Set(int percent) {
    if (percent == shown_) return;
    shown_ = percent;
    op_.SetProgress(percent);
  }

 private:
  Operator& op_;
  int shown_ = -1;
};

}  // namespace volmar
