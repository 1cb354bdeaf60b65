// A link set up at 57600 baud on com1:, wired to a simulated line on virtual
// time with one terminal at address 1. Tests of every layer build on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/link.h"
#include "sim/in_memory_ports.h"
#include "sim/simulated_line.h"
#include "tests/support/recording_listener.h"

namespace volmar::testing {

class SimFixture : public ::testing::Test {
 protected:
  SimFixture() {
    link.SetupMainPort(ComPort::Com1, 57600);
    link.UseBaudReplyWait();
  }

  // Writes `request` into the RequestBuffer and runs one exchange with `address`.
  void Send(const std::vector<uint8_t>& request, uint8_t address = 1) {
    std::copy(request.begin(), request.end(), link.RequestBuffer.begin());
    link.Transact(static_cast<uint8_t>(request.size()), address);
  }

  // The payload of the last request the terminals heard.
  std::vector<uint8_t> LastRequest() const {
    return line.Requests().empty() ? std::vector<uint8_t>{} : line.Requests().back().payload;
  }

  VirtualClock clock;
  sim::SimulatedLine line;
  sim::Terminal& terminal = line.AddTerminal(1);
  sim::InMemoryPorts ports{clock, line};
  RecordingListener listener;
  Link link{clock, ports, &listener};
};

}  // namespace volmar::testing
