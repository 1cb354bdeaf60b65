/*
 * Captures an operator's input event so that it can be delivered again after the original event is
 * gone. IsOperatorInput decides which events qualify; constructing a WaitingInput then records the
 * receiver, the event type and a function that can rebuild the event. HandBack later checks that
 * the receiver still exists and is visible, and either closes it or sends it a newly built event.
 */
#include "console/waiting_input.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace volmar {

namespace {

// What remakes input when it is handed back. Pointer events are made then,
// from values taken now: an event's point is shared with its device, which
// moves it on with the next event.
std::function<std::unique_ptr<QEvent>()> Remaker(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      return [type = mouse->type(), position = mouse->position(),
              scene_position = mouse->scenePosition(), global_position = mouse->globalPosition(),
              button = mouse->button(), buttons = mouse->buttons(), modifiers = mouse->modifiers(),
              device = mouse->pointingDevice(), timestamp = mouse->timestamp()] {
        auto made = std::make_unique<QMouseEvent>(type, position, scene_position, global_position,
                                                  button, buttons, modifiers, device);
        // The constructor takes no timestamp, so the original one is set afterwards; otherwise the
        // time of the input would be lost.
        made->setTimestamp(timestamp);
        return std::unique_ptr<QEvent>(std::move(made));
      };
    }
    case QEvent::Wheel: {
      const auto* wheel = static_cast<const QWheelEvent*>(event);
      return [position = wheel->position(), global_position = wheel->globalPosition(),
              pixel_delta = wheel->pixelDelta(), angle_delta = wheel->angleDelta(),
              buttons = wheel->buttons(), modifiers = wheel->modifiers(), phase = wheel->phase(),
              inverted = wheel->inverted(), source = wheel->source(),
              device = wheel->pointingDevice(), timestamp = wheel->timestamp()] {
        auto made =
            std::make_unique<QWheelEvent>(position, global_position, pixel_delta, angle_delta,
                                          buttons, modifiers, phase, inverted, source, device);
        made->setTimestamp(timestamp);
        return std::unique_ptr<QEvent>(std::move(made));
      };
    }
    default: {
      // Keys, context menu requests and closes carry no points.
      std::shared_ptr<QEvent> copy(event->clone());
      // std::function needs a copyable callable, hence the shared_ptr. Each call clones the stored
      // copy again, so the caller owns its event and the stored one stays intact.
      return [copy] { return std::unique_ptr<QEvent>(copy->clone()); };
    }
  }
}

// A receiver that is not a QWindow is cast to QWidget unchecked, so no other kind of object may be
// passed.
bool IsVisible(QObject* receiver) {
  if (receiver->isWindowType()) return static_cast<QWindow*>(receiver)->isVisible();
  return static_cast<QWidget*>(receiver)->isVisible();
}

}  // namespace

// Releases are taken along with presses, so a click or keystroke is not split between now and
// later. Mouse moves fall to the default and pass through.
bool IsOperatorInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
      return true;
    case QEvent::Close:
      // Only the operator's close, from the window system; the program's own
      // closing (of a popup, say) goes ahead.
      return event->spontaneous();
    default:
      return false;
  }
}

WaitingInput::WaitingInput(QObject* watched, const QEvent* event, int at_level)
    : level(at_level), receiver_(watched), type_(event->type()), remake_(Remaker(event)) {}

void WaitingInput::HandBack() const {
  // The QPointer turns null when the receiver is destroyed, and this must be tested first because
  // IsVisible dereferences it.
  if (!receiver_ || !IsVisible(receiver_)) return;
  // A close event sent by itself would only ask the receiver; close() also hides it when the event
  // is accepted.
  if (type_ == QEvent::Close) {
    if (receiver_->isWindowType()) {
      static_cast<QWindow*>(receiver_.data())->close();
    } else {
      static_cast<QWidget*>(receiver_.data())->close();
    }
    return;
  }
  const std::unique_ptr<QEvent> event = remake_();
  // sendEvent delivers before it returns and does not take ownership, so the local unique_ptr can
  // free the event afterwards.
  QCoreApplication::sendEvent(receiver_, event.get());
}

}  // namespace volmar
