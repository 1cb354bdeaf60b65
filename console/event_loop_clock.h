// Real time for the window: a wait turns a local event loop until a precise
// single-shot timer ends it, so the window keeps painting and answering the
// window manager during long exchanges without using the processor. The
// EventGate keeps the operator's input and the timers' ticks out of the
// handler that waits.
#pragma once

#include "link/clock.h"

namespace volmar {

class EventLoopClock final : public volmar::Clock {
 public:
  void SleepMs(uint32_t ms) override;
  uint64_t NowUs() override { return steady_.NowUs(); }

 private:
  volmar::SystemClock steady_;
};

}  // namespace volmar
