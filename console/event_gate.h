// The window's event order, all of it in one place.
//
// A handler or a timer tick runs to its end before the next one starts, even
// though its waits keep the window painted by turning a local event loop
// (EventLoopClock). While something runs, the operator's input (clicks,
// wheel, keys, the window's close), to any of the program's windows, is
// taken out of the event stream and kept here in the order it came. When the
// handler or tick has ended, the gate catches up, one step per turn of the
// event loop: first that input, each event to its end, then each timer that
// fell due meanwhile, once however often it fell due: as in a message queue
// where a tick is generated only when nothing else waits. Until it has caught
// up, new input queues behind and ticks wait. So a slow or dead line never
// locks the operator out.
//
// Waiting input is handed back from a call posted to the event loop, never
// from inside the handler or tick it waited for, so that a handler it starts
// is one started from an idle window: Qt delivers no timeout of a timer whose
// timeout is still being handled, and the boxes of a handler started inside a
// tick would take no ticks of that timer.
//
// Starting or stopping a timer forgets a tick of it that fell due: the next
// comes a whole interval after the start.
//
// Exceptions, and nothing else:
// - a modal dialog opened by a handler lifts the gate while it is open: the
//   operator answers it, and the timers' ticks are taken meanwhile; input
//   given to it during a tick is handed back when that tick ends, however
//   many dialogs are open;
// - while the keypad test waits for a key, its abandon control takes clicks
//   at once, and Escape abandons the test when the console's window or an
//   open window has the focus;
// - open windows (the demo's simulated terminal) take input whatever runs.
//
// A handler started by the operator that holds the window for more than a
// moment shows the busy cursor until it ends.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWidget;
class QWindow;

namespace volmar {

class EventGate final : public QObject {
  Q_OBJECT

 public:
  // How long a handler runs before the busy cursor shows.
  static constexpr int kMomentMs = 500;

  // `console` is the console's window.
  explicit EventGate(QWidget* console);
  ~EventGate() override;

  // Runs a handler started by the operator to its end. Called again from
  // within a handler (a control changed by the handler itself), it simply runs.
  void Run(const std::function<void()>& handler);
  // Makes each timeout of `timer` run `tick`, now or after what runs.
  void AddTick(QTimer* timer, std::function<void()> tick);
  // Runs a modal dialog of the running handler with the gate lifted.
  void RunDialog(const std::function<void()>& dialog);
  // While the keypad test waits for a key: clicks on `abandon_control` (and
  // its children) are taken at once, and Escape in the console's window or
  // an open window calls `abandon`.
  void BeginKeyWait(QWidget* abandon_control, std::function<void()> abandon);
  void EndKeyWait();
  // A window of its own that takes input whatever runs, for good (the demo's
  // simulated terminal, whose keys answer the keypad test).
  void AddOpenWindow(QWidget* window) { open_windows_.emplace_back(window); }

  // A handler or tick runs.
  bool busy() const { return busy_; }
  // Nothing runs, and nothing that waited is left to hand back or run.
  bool caught_up() const { return !busy_ && !catching_up_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tick {
    std::function<void()> run;
    bool pending = false;  // fell due while the gate was shut
    QPropertyNotifier forget_on_start_or_stop;
  };
  // Input taken out of the stream while something ran, for its receiver (a
  // window, or a widget when the input was sent to it directly).
  struct WaitingInput {
    QPointer<QObject> receiver;
    int type;  // QEvent::Type
    std::function<std::unique_ptr<QEvent>()> remake;
    int dialog_depth;  // the dialogs open when it came
  };

  // Input waits and ticks fall due rather than run.
  bool Shut() const { return busy_ || catching_up_; }
  void RunToEnd(const std::function<void()>& handler);
  void OnTimeout(Tick& tick);
  // Posts CatchUp when input waits for the dialogs open now, or a tick is due.
  void PostCatchUp();
  // One step: the first input that waited, else one tick that fell due.
  void CatchUp();
  std::deque<WaitingInput>::iterator NextWaitingInput();
  void HandBack(const WaitingInput& input);
  bool GoesThroughToAbandonControl(QObject* watched, QEvent* event);
  bool InWindow(QObject* watched, const QWidget* window) const;
  bool InOpenWindow(QObject* watched) const;
  bool OnAbandonControl(QObject* watched, QEvent* event) const;
  void ShowBusyCursor(bool busy);

  QPointer<QWidget> console_;
  bool busy_ = false;
  // CatchUp is posted: what waited is still to be handed back or run.
  bool catching_up_ = false;
  int dialog_depth_ = 0;
  // A deque: each tick's timeout and notifier hold its address.
  std::deque<Tick> ticks_;
  std::deque<WaitingInput> waiting_;
  std::vector<QPointer<QWidget>> open_windows_;

  QPointer<QWidget> abandon_control_;
  std::function<void()> abandon_;
  // A press on the abandon control went through: so does its release.
  bool abandon_press_through_ = false;

  QTimer busy_cursor_delay_;
  bool busy_cursor_shown_ = false;
};

}  // namespace volmar
