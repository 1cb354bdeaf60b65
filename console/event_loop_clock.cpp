/*
 * Waits in a local event loop until a timer quits it; a zero wait handles no events.
 */
#include "console/event_loop_clock.h"

#include <QEventLoop>
#include <QTimer>

namespace volmar {

void EventLoopClock::SleepMs(uint32_t ms) {
  if (ms == 0) return;
  QEventLoop loop;
  QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace volmar
