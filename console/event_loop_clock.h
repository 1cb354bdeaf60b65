// Real time for the window: a wait turns a local event loop until a precise
// single-shot timer ends it, so the window keeps painting and answering the
// window manager during long exchanges without using the processor.
//
// What the operator clicks or types meanwhile stays queued, as the window
// system queues it, and is handled once the running handler has ended. Only
// while a control must answer during the wait (the keypad test's abandon
// button) is input taken at once; the EventGate then keeps it from every
// other control.
#pragma once

#include "clock.h"

namespace volmar {

class EventLoopClock final : public volmar::Clock {
 public:
  void SleepMs(uint32_t ms) override;
  uint64_t NowUs() override { return steady_.NowUs(); }

  // Whether waits take input at once (true) or leave it queued (false).
  static void TakeInputDuringWaits(bool take) { take_input_ = take; }

 private:
  volmar::SystemClock steady_;
  // One event loop, one operator: a property of the window thread.
  inline static bool take_input_ = false;
};

}  // namespace volmar
