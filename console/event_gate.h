// The window's event order, all of it in one place.
//
// A handler or a timer tick runs to its end before the next one starts, even
// though its waits keep the window painted by turning a local event loop
// (EventLoopClock). While something runs, the operator's input (clicks,
// wheel, keys, the window's close), to any of the program's windows, is
// taken out of the event stream and kept here in the order it came. When the
// handler or tick has ended, that input is handled first, each event to its
// end; only then does a timer that fell due meanwhile tick, once however
// often it fell due: as in a message queue where a tick is generated only
// when nothing else waits. So a slow or dead line never locks the operator
// out.
//
// Exceptions, and nothing else:
// - a modal dialog opened by a handler lifts the gate while it is open: the
//   operator answers it, and the timers' ticks are taken meanwhile;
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

  bool busy() const { return busy_; }
  // Runs the ticks that fell due while something ran, once each. Posted to
  // the event loop when a handler ends, after its waiting input.
  void RunPendingTicks();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tick {
    QTimer* timer;
    std::function<void()> run;
    bool pending = false;
  };
  // Input taken out of the stream while something ran, for its receiver (a
  // window, or a widget when the input was sent to it directly).
  struct WaitingInput {
    QPointer<QObject> receiver;
    int type;  // QEvent::Type
    std::function<std::unique_ptr<QEvent>()> remake;
    int dialog_depth;  // the dialogs open when it came
  };

  void RunToEnd(const std::function<void()>& handler);
  void OnTimeout(size_t index);
  void PostPendingTicks();
  void HandleWaitingInput();
  bool GoesThroughToAbandonControl(QObject* watched, QEvent* event);
  bool InWindow(QObject* watched, const QWidget* window) const;
  bool InOpenWindow(QObject* watched) const;
  bool OnAbandonControl(QObject* watched, QEvent* event) const;
  void ShowBusyCursor(bool busy);

  QPointer<QWidget> console_;
  bool busy_ = false;
  bool posted_ = false;
  bool handling_waiting_input_ = false;
  int dialog_depth_ = 0;
  std::vector<Tick> ticks_;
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
