// The button that abandons the keypad test while it waits for a key, shown
// only then. A click on it (or Escape, through the event gate) asks the test
// to stop; the test looks at the request between its polls.
#pragma once

#include <QPushButton>

namespace volmar {

class EventGate;

class KeyWaitAbandonButton final : public QPushButton {
  Q_OBJECT

 public:
  KeyWaitAbandonButton(EventGate& gate, QWidget* parent);

  // The test starts or stops waiting for a key: the button shows, and the
  // event gate lets it through while a handler runs, or it hides again.
  void SetWaiting(bool waiting);
  // The operator asked to abandon during the current wait.
  bool requested() const { return requested_; }

 private:
  EventGate& gate_;
  bool requested_ = false;
};

}  // namespace volmar
