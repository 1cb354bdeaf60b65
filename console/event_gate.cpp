#include "console/event_gate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <algorithm>

namespace volmar {

namespace {

int LoopLevel() {
  return QThread::currentThread()->loopLevel();
}

}  // namespace

EventGate::EventGate(QWidget* console) : QObject(console), console_(console), exceptions_(console) {
  levels_.push_back({0, 0, LoopLevel()});
  QCoreApplication::instance()->installEventFilter(this);
}

EventGate::~EventGate() = default;

EventGate::Above::Above(EventGate& gate) : gate_(gate) {
  gate_.levels_.push_back({gate_.next_level_id_++, 0, LoopLevel()});
}

EventGate::Above::~Above() {
  const int ended = gate_.levels_.back().id;
  gate_.levels_.pop_back();
  for (WaitingInput& input : gate_.waiting_)
    if (input.level == ended) input.level = gate_.levels_.back().id;
}

bool EventGate::busy() const {
  return std::any_of(levels_.begin(), levels_.end(),
                     [](const Level& level) { return level.running > 0; });
}

void EventGate::Run(const std::function<void()>& handler) {
  if (levels_.back().running > 0) {
    handler();
    return;
  }
  BusyCursor::Hold hold(busy_cursor_);
  RunToEnd(handler);
}

void EventGate::RunToEnd(const std::function<void()>& run) {
  // By index: the levels above, and their storage, come and go meanwhile.
  const size_t level = levels_.size() - 1;
  ++levels_[level].running;
  run();
  --levels_[level].running;
  PostCatchUp();
}

void EventGate::AddTick(QTimer* timer, std::function<void()> tick) {
  Tick& added = ticks_.emplace_back();
  added.run = std::move(tick);
  added.forget_on_start_or_stop =
      timer->bindableActive().addNotifier([this, &added] { std::erase(due_, &added); });
  connect(timer, &QTimer::timeout, this, [this, &added] { OnTimeout(added); });
}

void EventGate::RunDialog(const std::function<void()>& dialog) {
  busy_cursor_.Pause();
  {
    const Above dialog_level(*this);
    // Ticks that fell due during the handler run while the dialog is open.
    PostCatchUp();
    dialog();
  }
  busy_cursor_.Resume();
}

void EventGate::BeginKeyWait(QWidget* abandon_control, std::function<void()> abandon) {
  // The operator is asked to act: no busy cursor.
  if (!exceptions_.key_wait()) busy_cursor_.Pause();
  exceptions_.BeginKeyWait(abandon_control, std::move(abandon));
}

void EventGate::EndKeyWait() {
  if (exceptions_.key_wait()) busy_cursor_.Resume();
  exceptions_.EndKeyWait();
}

void EventGate::OnTimeout(Tick& tick) {
  if (levels_.back().running > 0 || catch_up_posted_) {
    // Keeps the place where it first fell due.
    if (std::find(due_.begin(), due_.end(), &tick) == due_.end()) due_.push_back(&tick);
    return;
  }
  RunTick(tick);
}

void EventGate::RunTick(Tick& tick) {
  RunToEnd([this, &tick] {
    tick.run();
    // Its own timeouts during the run count from the run's end.
    if (std::erase(due_, &tick) > 0) due_.push_back(&tick);
  });
}

void EventGate::PostCatchUp() {
  if (catch_up_posted_) return;
  if (NextWaitingInput() == waiting_.end() && due_.empty()) return;
  catch_up_posted_ = true;
  QMetaObject::invokeMethod(this, &EventGate::CatchUp, Qt::QueuedConnection);
}

void EventGate::CatchUp() {
  // One step per turn of the loop: the step runs with the gate open on its
  // level, so the event handed back reaches its control; until the next
  // turn, new input queues behind what still waits.
  catch_up_posted_ = false;
  // A wait inside a handler turned the loop: the handler's end posts again.
  if (levels_.back().running > 0) return;
  if (const auto next = NextWaitingInput(); next != waiting_.end()) {
    const WaitingInput input = std::move(*next);
    waiting_.erase(next);
    // A popup the input opens, with its loop, is a level of its own.
    const Above handed_back(*this);
    input.HandBack();
  } else if (!due_.empty()) {
    Tick& tick = *due_.front();
    due_.pop_front();
    RunTick(tick);
  }
  PostCatchUp();
}

std::deque<WaitingInput>::iterator EventGate::NextWaitingInput() {
  return std::find_if(waiting_.begin(), waiting_.end(), [this](const WaitingInput& input) {
    return input.level == levels_.back().id;
  });
}

int EventGate::LevelOf(const QObject* watched) const {
  // The console's window takes input on its own level only, unless a popup is
  // open: Qt gives a popup all input.
  if (InWindow(watched, console_) && QApplication::activePopupWidget() == nullptr)
    return levels_.front().id;
  return levels_.back().id;
}

bool EventGate::eventFilter(QObject* watched, QEvent* event) {
  const bool shortcut = event->type() == QEvent::ShortcutOverride;
  if (!(shortcut || IsOperatorInput(event)) ||
      !(watched->isWindowType() || watched->isWidgetType()))
    return false;
  const Level& top = levels_.back();
  const bool nothing_runs = top.running == 0 && !catch_up_posted_;
  // Sent while a level is entered, from the loop below its own: the program's
  // own events (the input handed back on its way to its control, the context
  // menu request it makes).
  if (levels_.size() > 1 && top.running == 0 && LoopLevel() == top.loop_level) return false;
  const int level = LevelOf(watched);
  if (level == top.id && nothing_runs) return false;
  switch (exceptions_.WhileShut(watched, event)) {
    case GateExceptions::Verdict::Passes:
      return false;
    case GateExceptions::Verdict::Abandons:
      exceptions_.Abandon();
      return true;
    case GateExceptions::Verdict::Waits:
      break;
  }
  if (shortcut) {
    // Claimed for the focused control: a key that would trigger a shortcut
    // comes as a key press instead, waits with the rest, and triggers its
    // shortcut when it is handled.
    event->accept();
    return true;
  }
  waiting_.emplace_back(watched, event, level);
  // A close not accepted leaves the window open until it is handed back.
  event->setAccepted(event->type() != QEvent::Close);
  return true;
}

}  // namespace volmar
