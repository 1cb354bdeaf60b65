/*
 * A click and the gate's abandon call both just set a flag, which stays readable after the wait
 * has ended.
 */
#include "console/key_wait_abandon.h"

#include "console/event_gate.h"

namespace volmar {

KeyWaitAbandonButton::KeyWaitAbandonButton(EventGate& gate, QWidget* parent)
    : QPushButton(tr("Abandon"), parent), gate_(gate) {
  hide();
  connect(this, &QPushButton::clicked, this, [this] { requested_ = true; });
}

void KeyWaitAbandonButton::SetWaiting(bool waiting) {
  if (waiting) {
    // Cleared before the gate lets input through, so an earlier wait's request cannot end this
    // one.
    requested_ = false;
    show();
    gate_.BeginKeyWait(this, [this] { requested_ = true; });
  } else {
    gate_.EndKeyWait();
    hide();
  }
}

}  // namespace volmar
