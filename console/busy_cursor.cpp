/*
 * Counts holds and pauses, and acts when "held and not paused" changes. A nested hold therefore
 * does not restart the 500 ms timer, while a Resume under a hold starts it afresh.
 */
#include "console/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace volmar {

BusyCursor::BusyCursor() {
  moment_.setSingleShot(true);
  moment_.setInterval(kMomentMs);
  QObject::connect(&moment_, &QTimer::timeout, [this] { Show(true); });
}

BusyCursor::~BusyCursor() {
  Show(false);
}

void BusyCursor::Change(int holds, int pauses) {
  const bool was_wanted = holds_ > 0 && pauses_ == 0;
  holds_ += holds;
  pauses_ += pauses;
  const bool wanted = holds_ > 0 && pauses_ == 0;
  if (wanted == was_wanted) return;
  if (wanted) {
    moment_.start();
  } else {
    moment_.stop();
    Show(false);
  }
}

void BusyCursor::Show(bool shown) {
  // Qt stacks override cursors, so each set needs exactly one restore.
  if (shown == shown_) return;
  shown_ = shown;
  if (shown) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace volmar
