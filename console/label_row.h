// Labels side by side on one row, each at its designed left edge unless the
// label before it has grown into that place: then it moves right just enough
// to keep a small gap, and comes back when the text shrinks again. The
// monitoring counters use it, whose numbers grow for as long as "Tara" runs.
#pragma once

#include <vector>

class QLabel;

namespace volmar {

class LabelRow {
 public:
  // Smallest room between a label and the one after it once it has moved.
  static constexpr int kGap = 4;

  // Adds `label` at the right end of the row; its current left edge is the
  // designed one.
  void Add(QLabel* label);
  // Places every label after a change of text.
  void Reflow();

 private:
  struct Placed {
    QLabel* label;
    int designed_left;
  };
  std::vector<Placed> labels_;
};

}  // namespace volmar
