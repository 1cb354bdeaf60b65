// Notes when a window of the program of kind `Kind` (a dialog, a popup menu)
// is first shown and then hidden, on the system clock.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdint>

#include "link/clock.h"

namespace volmar::testing {

template <typename Kind>
class ShownWatch final : public QObject {
 public:
  ShownWatch() { QCoreApplication::instance()->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (qobject_cast<Kind*>(watched) == nullptr) return false;
    if (event->type() == QEvent::Show && shown_us == 0) shown_us = volmar::SystemClock().NowUs();
    if (event->type() == QEvent::Hide && shown_us != 0 && hidden_us == 0)
      hidden_us = volmar::SystemClock().NowUs();
    return false;
  }
  uint64_t shown_us = 0;
  uint64_t hidden_us = 0;
};

}  // namespace volmar::testing
