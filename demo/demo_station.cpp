/*
 * Builds one simulated line per slot on construction, sets its terminal's inputs, and later lists
 * the lines' device paths in slot order.
 */
#include "demo/demo_station.h"

#include <algorithm>
#include <string>

namespace volmar {

DemoStation::DemoStation() {
  for (int slot = 1; slot <= kSlots; ++slot) {
    // Each slot has a line of its own, so all the terminals can share address 1.
    auto server = std::make_unique<sim::PtyServer>(std::initializer_list<uint8_t>{1});
    const uint64_t now_us = server->NowUs();
    server->WithLine([slot, now_us](sim::SimulatedLine& line) {
      sim::Terminal& terminal = line.terminal(1);
      // Nothing moves by itself on a fixture: the plan reads back what it set.
      terminal.SetLively(false, now_us);
      // Bit 1 is input 2: slot 3 gets 0x01, without it; the others get 0x03.
      terminal.state().inputs = slot == kStuckInputSlot ? 0x01 : 0x03;
    });
    servers_.push_back(std::move(server));
  }
}

bool DemoStation::ok() const {
  return std::all_of(servers_.begin(), servers_.end(),
                     [](const std::unique_ptr<sim::PtyServer>& line) { return line->ok(); });
}

std::vector<SlotPort> DemoStation::Fixtures() const {
  std::vector<SlotPort> fixtures;
  // Servers stand in slot order: index 2 is slot 3, so "Jig 3" has the stuck input.
  for (size_t i = 0; i < servers_.size(); ++i)
    fixtures.push_back(
        {servers_[i]->MainPath(), "Jig " + std::to_string(i + 1), static_cast<unsigned>(i + 1)});
  return fixtures;
}

}  // namespace volmar
