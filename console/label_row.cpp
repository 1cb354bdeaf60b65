/*
 * Each reflow starts from the designed edges, so shifts carry along the row but do not pile up
 * over calls.
 */
#include "console/label_row.h"

#include <QLabel>
#include <algorithm>

namespace volmar {

void LabelRow::Add(QLabel* label) {
  labels_.push_back({label, label->x()});
}

void LabelRow::Reflow() {
  int right_of_previous = 0;
  bool first = true;
  for (const Placed& placed : labels_) {
    int left = placed.designed_left;
    // Designed at 100, after a label that ends at 110, it goes to 114.
    if (!first) left = std::max(left, right_of_previous + kGap);
    placed.label->move(left, placed.label->y());
    right_of_previous = left + placed.label->width();
    first = false;
  }
}

}  // namespace volmar
