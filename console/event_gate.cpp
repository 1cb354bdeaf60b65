#include "console/event_gate.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace volmar {

namespace {

// The operator's input: what waits while something runs.
bool IsInput(const QEvent* event) {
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

// What remakes input when it is handled. Pointer events are made then, from
// values taken now: an event's point is shared with its device, which moves
// it on with the next event.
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
      return [copy] { return std::unique_ptr<QEvent>(copy->clone()); };
    }
  }
}

bool IsEscapePress(const QEvent* event) {
  return event->type() == QEvent::KeyPress &&
         static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

bool IsMouseButton(const QEvent* event) {
  return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick;
}

bool IsVisible(QObject* receiver) {
  if (receiver->isWindowType()) return static_cast<QWindow*>(receiver)->isVisible();
  return static_cast<QWidget*>(receiver)->isVisible();
}

}  // namespace

EventGate::EventGate(QWidget* console) : QObject(console), console_(console) {
  busy_cursor_delay_.setSingleShot(true);
  busy_cursor_delay_.setInterval(kMomentMs);
  connect(&busy_cursor_delay_, &QTimer::timeout, this, [this] {
    if (busy_ && !abandon_) ShowBusyCursor(true);
  });
  QCoreApplication::instance()->installEventFilter(this);
}

EventGate::~EventGate() {
  ShowBusyCursor(false);
}

void EventGate::Run(const std::function<void()>& handler) {
  if (busy_) {
    handler();
    return;
  }
  busy_cursor_delay_.start();
  RunToEnd(handler);
}

void EventGate::RunToEnd(const std::function<void()>& handler) {
  busy_ = true;
  handler();
  busy_ = false;
  busy_cursor_delay_.stop();
  ShowBusyCursor(false);
  PostCatchUp();
}

void EventGate::AddTick(QTimer* timer, std::function<void()> tick) {
  Tick& added = ticks_.emplace_back();
  added.run = std::move(tick);
  added.forget_on_start_or_stop =
      timer->bindableActive().addNotifier([&added] { added.pending = false; });
  connect(timer, &QTimer::timeout, this, [this, &added] { OnTimeout(added); });
}

void EventGate::RunDialog(const std::function<void()>& dialog) {
  const bool was_busy = busy_;
  busy_ = false;
  busy_cursor_delay_.stop();
  ShowBusyCursor(false);
  ++dialog_depth_;
  // Ticks that fell due during the handler run while the dialog is open.
  PostCatchUp();
  dialog();
  --dialog_depth_;
  busy_ = was_busy;
  if (busy_) busy_cursor_delay_.start();
}

void EventGate::BeginKeyWait(QWidget* abandon_control, std::function<void()> abandon) {
  abandon_control_ = abandon_control;
  abandon_ = std::move(abandon);
  abandon_press_through_ = false;
  // The operator is asked to act: no busy cursor.
  busy_cursor_delay_.stop();
  ShowBusyCursor(false);
}

void EventGate::EndKeyWait() {
  abandon_control_ = nullptr;
  abandon_ = nullptr;
}

void EventGate::OnTimeout(Tick& tick) {
  if (Shut()) {
    tick.pending = true;
    return;
  }
  RunToEnd(tick.run);
}

void EventGate::PostCatchUp() {
  if (catching_up_) return;
  const bool due =
      std::any_of(ticks_.begin(), ticks_.end(), [](const Tick& t) { return t.pending; });
  if (NextWaitingInput() == waiting_.end() && !due) return;
  catching_up_ = true;
  QMetaObject::invokeMethod(this, &EventGate::CatchUp, Qt::QueuedConnection);
}

void EventGate::CatchUp() {
  // One step per turn of the loop: the gate is open while the step runs, so
  // the event handed back reaches its control; until the next turn, new
  // input queues behind what still waits.
  catching_up_ = false;
  // A wait inside a handler turned the loop: the handler's end posts again.
  if (busy_) return;
  if (const auto next = NextWaitingInput(); next != waiting_.end()) {
    const WaitingInput input = std::move(*next);
    waiting_.erase(next);
    HandBack(input);
  } else if (const auto due = std::find_if(ticks_.begin(), ticks_.end(),
                                           [](const Tick& t) { return t.pending; });
             due != ticks_.end()) {
    due->pending = false;
    RunToEnd(due->run);
  }
  PostCatchUp();
}

std::deque<EventGate::WaitingInput>::iterator EventGate::NextWaitingInput() {
  // Input that came before a dialog opened waits for the end of the handler
  // that opened it.
  return std::find_if(waiting_.begin(), waiting_.end(), [this](const WaitingInput& input) {
    return input.dialog_depth >= dialog_depth_;
  });
}

void EventGate::HandBack(const WaitingInput& input) {
  // A window closed or hidden meanwhile takes nothing more.
  if (!input.receiver || !IsVisible(input.receiver)) return;
  if (input.type == QEvent::Close) {
    if (input.receiver->isWindowType()) {
      static_cast<QWindow*>(input.receiver.data())->close();
    } else {
      static_cast<QWidget*>(input.receiver.data())->close();
    }
    return;
  }
  const std::unique_ptr<QEvent> event = input.remake();
  QCoreApplication::sendEvent(input.receiver, event.get());
}

bool EventGate::InWindow(QObject* watched, const QWidget* window) const {
  if (window == nullptr) return false;
  if (watched->isWindowType()) return window->windowHandle() == watched;
  return static_cast<QWidget*>(watched)->window() == window;
}

bool EventGate::InOpenWindow(QObject* watched) const {
  return std::any_of(open_windows_.begin(), open_windows_.end(),
                     [&](const QPointer<QWidget>& open) { return InWindow(watched, open); });
}

bool EventGate::OnAbandonControl(QObject* watched, QEvent* event) const {
  if (!abandon_control_ || !abandon_control_->isVisible() || !IsMouseButton(event)) return false;
  const auto inside = [this](const QWidget* widget) {
    return widget != nullptr &&
           (widget == abandon_control_ || abandon_control_->isAncestorOf(widget));
  };
  if (watched->isWidgetType()) return inside(static_cast<QWidget*>(watched));
  // From the window system, before it is routed to a control.
  QWidget* window = abandon_control_->window();
  if (window->windowHandle() != watched) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  return inside(window->childAt(mouse->position().toPoint()));
}

bool EventGate::GoesThroughToAbandonControl(QObject* watched, QEvent* event) {
  // A press on the abandon control goes through, and so does its release,
  // wherever the pointer is then.
  if (event->type() == QEvent::MouseButtonRelease && abandon_press_through_) {
    if (watched->isWindowType()) abandon_press_through_ = false;
    return true;
  }
  if (!OnAbandonControl(watched, event)) return false;
  if (event->type() == QEvent::MouseButtonPress && watched->isWindowType())
    abandon_press_through_ = true;
  return true;
}

bool EventGate::eventFilter(QObject* watched, QEvent* event) {
  if (!Shut() || !(watched->isWindowType() || watched->isWidgetType())) return false;
  if (InOpenWindow(watched)) {
    if (abandon_ && IsEscapePress(event)) abandon_();
    return false;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Claimed for the focused control: a key that would trigger a shortcut
    // comes as a key press instead, waits with the rest, and triggers its
    // shortcut when it is handled.
    event->accept();
    return true;
  }
  if (!IsInput(event)) return false;
  if (abandon_ && IsEscapePress(event) && InWindow(watched, console_)) {
    abandon_();
    return true;
  }
  if (GoesThroughToAbandonControl(watched, event)) return false;
  waiting_.push_back({watched, event->type(), Remaker(event), dialog_depth_});
  // A close not accepted leaves the window open until it is handled.
  event->setAccepted(event->type() != QEvent::Close);
  return true;
}

void EventGate::ShowBusyCursor(bool busy) {
  if (busy == busy_cursor_shown_) return;
  busy_cursor_shown_ = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace volmar
