// What of the operator's input goes through while the event gate holds input
// back, all of it in one function: input to the open windows (the demo's
// simulated terminal, the line monitor), and while the keypad test waits for
// a key, clicks on its abandon control and Escape, which abandons the test.
#pragma once

#include <QPointer>
#include <functional>
#include <vector>

class QEvent;
class QObject;
class QWidget;

namespace volmar {

// Whether `watched` (a window, or a widget) belongs to `window`.
bool InWindow(const QObject* watched, const QWidget* window);

class GateExceptions {
 public:
  enum class Verdict { Waits, Passes, Abandons };

  // `console` is the console's window.
  explicit GateExceptions(const QWidget* console) : console_(console) {}

  // Input (or a shortcut's override) the gate would hold back.
  Verdict WhileShut(const QObject* watched, const QEvent* event);

  void AddOpenWindow(QWidget* window) { open_windows_.emplace_back(window); }
  void BeginKeyWait(QWidget* abandon_control, std::function<void()> abandon);
  void EndKeyWait();
  bool key_wait() const { return static_cast<bool>(abandon_); }
  void Abandon() const { abandon_(); }

 private:
  bool InOpenWindow(const QObject* watched) const;
  bool OnAbandonControl(const QObject* watched, const QEvent* event) const;

  const QWidget* console_;
  std::vector<QPointer<QWidget>> open_windows_;
  QPointer<QWidget> abandon_control_;
  std::function<void()> abandon_;
  // A press on the abandon control went through: so does its release.
  bool abandon_press_through_ = false;
};

}  // namespace volmar
