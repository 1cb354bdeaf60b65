/*
 * Decides for one event at a time whether it waits, passes or abandons the key wait. Qt delivers a
 * mouse event first to the native window and then to a widget in it, so the checks accept either
 * kind of object, and a click gets through only if both deliveries pass. BeginKeyWait and
 * EndKeyWait switch the abandon control and Escape on and off, while the open windows count at any
 * time.
 */
#include "console/gate_exceptions.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace volmar {

namespace {

bool IsEscapePress(const QEvent* event) {
  return event->type() == QEvent::KeyPress &&
         static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

bool IsMouseButton(const QEvent* event) {
  return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick;
}

}  // namespace

bool InWindow(const QObject* watched, const QWidget* window) {
  if (window == nullptr) return false;
  if (watched->isWindowType()) return window->windowHandle() == watched;
  // Whatever is not a QWindow must be a widget here: the cast does not check.
  return static_cast<const QWidget*>(watched)->window() == window;
}

GateExceptions::Verdict GateExceptions::WhileShut(const QObject* watched, const QEvent* event) {
  const bool in_open_window = InOpenWindow(watched);
  // Asked before the open windows' own rule, which would let Escape through as plain input.
  if (abandon_ && IsEscapePress(event) && (in_open_window || InWindow(watched, console_)))
    return Verdict::Abandons;
  if (in_open_window) return Verdict::Passes;
  // A press on the abandon control goes through, and so does its release,
  // wherever the pointer is then.
  if (event->type() == QEvent::MouseButtonRelease && abandon_press_through_) {
    // The release reaches the native window first and the flag ends there; the delivery to the
    // button that follows passes by OnAbandonControl.
    if (watched->isWindowType()) abandon_press_through_ = false;
    return Verdict::Passes;
  }
  if (!OnAbandonControl(watched, event)) return Verdict::Waits;
  if (event->type() == QEvent::MouseButtonPress && watched->isWindowType())
    abandon_press_through_ = true;
  return Verdict::Passes;
}

void GateExceptions::BeginKeyWait(QWidget* abandon_control, std::function<void()> abandon) {
  abandon_control_ = abandon_control;
  abandon_ = std::move(abandon);
  abandon_press_through_ = false;
}

// Leaves abandon_press_through_ as it is, so that a press let through during the wait still gets
// its release afterwards.
void GateExceptions::EndKeyWait() {
  abandon_control_ = nullptr;
  abandon_ = nullptr;
}

bool GateExceptions::InOpenWindow(const QObject* watched) const {
  // A destroyed window leaves a null pointer in the list, for which InWindow answers false.
  return std::any_of(open_windows_.begin(), open_windows_.end(),
                     [&](const QPointer<QWidget>& open) { return InWindow(watched, open); });
}

bool GateExceptions::OnAbandonControl(const QObject* watched, const QEvent* event) const {
  if (!abandon_control_ || !abandon_control_->isVisible() || !IsMouseButton(event)) return false;
  const auto inside = [this](const QWidget* widget) {
    return widget != nullptr &&
           (widget == abandon_control_ || abandon_control_->isAncestorOf(widget));
  };
  if (watched->isWidgetType()) return inside(static_cast<const QWidget*>(watched));
  // From the window system, before it is routed to a control.
  const QWidget* window = abandon_control_->window();
  if (window->windowHandle() != watched) return false;
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  return inside(window->childAt(mouse->position().toPoint()));
}

}  // namespace volmar
