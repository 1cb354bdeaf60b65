// The window's event order, all of it in one place.
//
// A handler or a timer tick runs to its end before the next one starts, even
// though its waits keep the window painted by turning a local event loop
// (EventLoopClock). While something runs, the operator's input (clicks,
// wheel, keys, the window's close), to any of the program's windows, is
// taken out of the event stream and kept here in the order it came. When the
// handler or tick has ended, the gate catches up, one step per turn of the
// event loop: first that input, each event to its end, then the ticks that
// fell due meanwhile, in the order they fell due, each once however often it
// fell due: as in a message queue where a tick is generated only when nothing
// else waits. A tick does not fall due during its own run: a timeout of it
// that came meanwhile counts from the run's end, behind any other tick that
// fell due, so that on a slow line the monitoring cycle and the version query
// take turns. Until the gate has caught up, new input queues behind and ticks
// wait. So a slow or dead line never locks the operator out.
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
// Two things turn an event loop of their own on top of the window's: a modal
// dialog opened by a handler, and a popup opened by input handed back (the
// context menu of a right-click). Each is a level above the one it was
// opened on, and the gate keeps the order above on each level by itself:
// input given to the dialog or popup is taken while nothing runs over it,
// the timers' ticks run meanwhile, and input given to it during a tick is
// handed back when that tick ends. Input to the console's window (which a
// dialog has released as it hid, but whose handler is still running) waits
// for the window's own level, behind the input that waited there before: no
// two handlers ever run at once, and nothing older is handed to the popup.
//
// Exceptions (GateExceptions): the open windows (the demo's simulated
// terminal, the line monitor) take input whatever runs, and while the keypad
// test waits for a key, its abandon control takes clicks and Escape abandons.
#pragma once

#include <QObject>
#include <QProperty>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "console/busy_cursor.h"
#include "console/gate_exceptions.h"
#include "console/waiting_input.h"

class QEvent;
class QWidget;

namespace volmar {

class EventGate final : public QObject {
  Q_OBJECT

 public:
  // `console` is the console's window.
  explicit EventGate(QWidget* console);
  ~EventGate() override;

  // Runs a handler started by the operator to its end. Called again from
  // within a handler (a control changed by the handler itself), it simply runs.
  void Run(const std::function<void()>& handler);
  // Makes each timeout of `timer` run `tick`, now or after what runs.
  void AddTick(QTimer* timer, std::function<void()> tick);
  // Runs a modal dialog of the running handler on a level of its own.
  void RunDialog(const std::function<void()>& dialog);
  // While the keypad test waits for a key: clicks on `abandon_control` (and
  // its children) are taken at once, and Escape in the console's window or
  // an open window calls `abandon`.
  void BeginKeyWait(QWidget* abandon_control, std::function<void()> abandon);
  void EndKeyWait();
  // A window of its own that takes input whatever runs, for good (the demo's
  // simulated terminal, whose keys answer the keypad test).
  void AddOpenWindow(QWidget* window) { exceptions_.AddOpenWindow(window); }

  // A handler or tick runs.
  bool busy() const;
  // Nothing runs, and nothing that waited is left to hand back or run.
  bool caught_up() const { return levels_.size() == 1 && !busy() && !catch_up_posted_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tick {
    std::function<void()> run;
    QPropertyNotifier forget_on_start_or_stop;
  };
  // The window's own event loop (the first), or that of a dialog or popup
  // opened on the level below.
  struct Level {
    int id;
    int running = 0;  // handlers and ticks on the stack, started on this level
    int loop_level;   // the thread's loop level when it was entered
  };
  // Enters a level for its lifetime; input that still waits for it when it
  // ends waits for the level below.
  class Above {
   public:
    explicit Above(EventGate& gate);
    ~Above();
    Above(const Above&) = delete;
    Above& operator=(const Above&) = delete;

   private:
    EventGate& gate_;
  };

  // The level whose loop is to take input to `watched`.
  int LevelOf(const QObject* watched) const;
  void RunToEnd(const std::function<void()>& run);
  void OnTimeout(Tick& tick);
  void RunTick(Tick& tick);
  // Posts CatchUp when input waits for this level, or a tick is due.
  void PostCatchUp();
  // One step: the first input that waited for this level, else the tick that
  // fell due first.
  void CatchUp();
  std::deque<WaitingInput>::iterator NextWaitingInput();

  QWidget* console_;
  std::vector<Level> levels_;
  int next_level_id_ = 1;
  // CatchUp is posted: what waited is still to be handed back or run.
  bool catch_up_posted_ = false;
  // A deque: each tick's timeout and notifier hold its address.
  std::deque<Tick> ticks_;
  // The ticks that fell due, in the order they did.
  std::deque<Tick*> due_;
  std::deque<WaitingInput> waiting_;
  GateExceptions exceptions_;
  BusyCursor busy_cursor_;
};

}  // namespace volmar
