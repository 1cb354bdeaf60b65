#include "demo/demo_wiring.h"

#include <string>

namespace volmar {

namespace {

// What a terminal shows after power-up, until the console writes to it.
void PowerUp(volmar::sim::Terminal& terminal, uint64_t now_us) {
  const std::string address = std::to_string(terminal.address());
  terminal.state().display[0] = "  VOLMAR  TERMINAL  ";
  terminal.state().display[2] = "    QTN ADRES: " + address + std::string(5 - address.size(), ' ');
  // The counters start from zero now, not from the clock's origin.
  terminal.Preset(0, 0, 0, now_us);
}

}  // namespace

DemoWiring::DemoWiring() : server_({kFirstTerminal, kSecondTerminal}) {
  const uint64_t now_us = server_.NowUs();
  server_.WithLine([now_us](volmar::sim::SimulatedLine& line) {
    line.set_aux_terminal(kFirstTerminal);
    for (auto& [address, terminal] : line.terminals()) PowerUp(terminal, now_us);
    // An older firmware on the second terminal, so the address scan shows
    // that it found two different ones.
    std::string& version = line.terminal(kSecondTerminal).state().version;
    const std::string older = "QTN VOLMAR TERMINAL V3.10 2025";
    version.replace(0, older.size(), older);
  });
}

std::map<std::string, std::string, std::less<>> DemoWiring::PortDevices() const {
  return {{"com1:", server_.MainPath()}, {"com2:", server_.AuxPath()}};
}

LineAccess DemoWiring::Access() {
  return [this](const LineChange& change) {
    server_.WithLine([&](volmar::sim::SimulatedLine& line) { change(line, server_.NowUs()); });
  };
}

}  // namespace volmar
