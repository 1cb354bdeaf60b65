// The window's event order. A handler or a timer tick runs to its end before
// the next one starts, even though long waits keep the window painted by
// turning a local event loop (EventLoopClock): while something runs, input to
// the window waits in the window system's queue (EventLoopClock leaves it
// there), and what still reaches a control is dropped; a timer that falls due
// is remembered and its tick run once when the running handler has ended, so
// ticks never pile up.
// A modal dialog opened by a handler lifts the gate while it is open: the
// operator can answer it and the timers' ticks are taken in the meantime.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QTimer;
class QWidget;

namespace volmar {

class EventGate final : public QObject {
  Q_OBJECT

 public:
  explicit EventGate(QObject* parent = nullptr);

  // Runs one handler to its end. Called again from within a handler (a
  // control changed by the handler itself), it simply runs.
  void Run(const std::function<void()>& handler);
  // Makes each timeout of `timer` run `tick`, now or after the running handler.
  void AddTick(QTimer* timer, std::function<void()> tick);
  // Runs a modal dialog of the running handler with the gate lifted.
  void RunDialog(const std::function<void()>& dialog);
  // The one control that still takes input while a handler runs (its
  // children too); nullptr for none.
  void SetPassThrough(QWidget* widget);
  // A window of its own that takes input whatever runs, for good (the demo's
  // simulated terminal, whose keys answer the keypad test).
  void AddOpenWindow(QWidget* window) { open_windows_.emplace_back(window); }

  bool busy() const { return busy_; }
  // Runs the ticks that fell due while something ran, once each. Posted to
  // the event loop when the handler ends, so queued input comes first.
  void RunPendingTicks();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tick {
    QTimer* timer;
    std::function<void()> run;
    bool pending = false;
  };

  void OnTimeout(size_t index);
  void PostPendingTicks();
  bool TakesInputWhileBusy(QObject* watched, QEvent* event) const;

  bool busy_ = false;
  bool posted_ = false;
  std::vector<Tick> ticks_;
  QPointer<QWidget> pass_through_;
  std::vector<QPointer<QWidget>> open_windows_;
};

}  // namespace volmar
