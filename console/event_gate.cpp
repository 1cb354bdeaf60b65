#include "event_gate.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "event_loop_clock.h"

namespace volmar {

EventGate::EventGate(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

void EventGate::Run(const std::function<void()>& handler) {
  if (busy_) {
    handler();
    return;
  }
  busy_ = true;
  handler();
  busy_ = false;
  PostPendingTicks();
}

void EventGate::SetPassThrough(QWidget* widget) {
  pass_through_ = widget;
  // Waits leave input queued unless a control must answer during them.
  EventLoopClock::TakeInputDuringWaits(widget != nullptr);
}

void EventGate::AddTick(QTimer* timer, std::function<void()> tick) {
  const size_t index = ticks_.size();
  ticks_.push_back({timer, std::move(tick)});
  connect(timer, &QTimer::timeout, this, [this, index] { OnTimeout(index); });
}

void EventGate::RunDialog(const std::function<void()>& dialog) {
  const bool was_busy = busy_;
  busy_ = false;
  PostPendingTicks();
  dialog();
  busy_ = was_busy;
}

void EventGate::OnTimeout(size_t index) {
  Tick& tick = ticks_[index];
  if (busy_) {
    tick.pending = true;
    return;
  }
  Run(tick.run);
}

void EventGate::PostPendingTicks() {
  if (posted_) return;
  const bool any =
      std::any_of(ticks_.begin(), ticks_.end(), [](const Tick& t) { return t.pending; });
  if (!any) return;
  posted_ = true;
  QMetaObject::invokeMethod(this, &EventGate::RunPendingTicks, Qt::QueuedConnection);
}

void EventGate::RunPendingTicks() {
  posted_ = false;
  // Still busy (a wait inside a handler served the event loop): the handler's
  // end posts them again.
  if (busy_) return;
  for (Tick& tick : ticks_) {
    if (!tick.pending) continue;
    tick.pending = false;
    // A timer stopped in the meantime ("Tara" unchecked) ticks no more.
    if (tick.timer->isActive()) Run(tick.run);
  }
}

bool EventGate::TakesInputWhileBusy(QObject* watched, QEvent* event) const {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
  }
  if (!watched->isWidgetType()) return false;
  const auto* widget = static_cast<QWidget*>(watched);
  const auto inside = [widget](const QPointer<QWidget>& open) {
    return open && (widget == open || open->isAncestorOf(widget));
  };
  if (std::any_of(open_windows_.begin(), open_windows_.end(), inside)) return true;
  if (!pass_through_) return false;
  return widget == pass_through_ || pass_through_->isAncestorOf(widget);
}

bool EventGate::eventFilter(QObject* watched, QEvent* event) {
  if (!busy_ || !watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      if (TakesInputWhileBusy(watched, event)) return false;
      event->accept();
      return true;
    case QEvent::Close:
      // Only the operator's close (from the window system) waits; the
      // program's own closing of a popup goes ahead. Not accepted: the
      // window stays open.
      if (!event->spontaneous()) return false;
      event->ignore();
      return true;
    default:
      return false;
  }
}

}  // namespace volmar
