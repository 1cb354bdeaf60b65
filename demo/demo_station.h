// The demo's fixtures for the Station window: a simulated terminal behind a
// pseudo-terminal of its own for each slot, apart from the console's two,
// so that the example plan runs out of the box. Each stands on a fixture
// that wires its outputs back to its inputs 1 and 2; on the third, input 2
// is stuck, so that one unit fails its I/O check.
#pragma once

#include <memory>
#include <vector>

#include "console/station/station_slot.h"
#include "sim/pty_server.h"

namespace volmar {

class DemoStation {
 public:
  static constexpr int kSlots = 4;
  static constexpr int kStuckInputSlot = 3;

  DemoStation();

  // False when the pseudo-terminals could not be created.
  bool ok() const;
  // "Jig 1" to "Jig 4" on their pseudo-terminals.
  std::vector<SlotPort> Fixtures() const;

 private:
  std::vector<std::unique_ptr<sim::PtyServer>> servers_;
};

}  // namespace volmar
