#include "console/station/station_slot.h"

namespace volmar {

void SlotEvents::Post(SlotEvent event) {
  // Queued even on the window's own thread: a slot that tells at once is
  // heard after Start has returned, as one on its own thread is.
  QMetaObject::invokeMethod(
      this, [this, event = std::move(event)] { emit Happened(event); }, Qt::QueuedConnection);
}

}  // namespace volmar
