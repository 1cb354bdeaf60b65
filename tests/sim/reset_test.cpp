// A reset line and its terminals equal new ones: in everything they keep and
// in every byte they answer afterwards. The request fuzz target relies on it
// to build its terminals once and still judge each input on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/protocol/frame_codec.h"
#include "sim/simulated_line.h"

namespace volmar::sim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kStepUs = 30'000;

Bytes Framed(uint8_t address, const Bytes& payload) {
  static RequestBufferArea request;
  FrameAreaBuffer frame;
  std::copy(payload.begin(), payload.end(), request.begin());
  const size_t length = BuildFrame(request, static_cast<uint8_t>(payload.size()), address, frame);
  return Bytes(frame.begin(), frame.begin() + static_cast<long>(length));
}

Bytes Block(std::initializer_list<uint8_t> head, uint8_t fill) {
  Bytes bytes(head);
  bytes.resize(bytes.size() + 64, fill);
  return bytes;
}

// Requests that between them change everything the commands change: the
// display, outputs, counters, NVRAM, both memories, programming, the clock,
// the mode, the scrolling text, the auxiliary port, the logs of requests.
std::vector<Bytes> BusyRequests() {
  return {
      {9},
      Block({3, 0x00, 0xF0}, 0x3C),
      Block({3, 0x40, 0x18}, 0x5A),
      Block({17, 0x00, 0x01}, 0x11),
      {12, 3, 'A', 'B', 'C'},
      {51, 0x03, 0xFC},
      {60, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0},
      {108, 0, 'N', 'V', 'R', 'A', 'M', '1', '2', '3'},
      {108, 1},
      {67, 1, 1, 0x00, 0x01, 5},
      {115, 0x00, 0x01, 10, 0},
      {122, 0, 0xAA, 0x12, 0x34, 0x07},
      {122, 16, 0xAA, 2, 5, 3, 0, 'K', 'A', 'Y', 'A', 'N'},
      {10, 0x30, 0x45, 0x12, 0x03, 0x16, 0x12, 0x26},
      {25, 5, 2},
      {54, 1, 2},
      {57, 1, 2, 3},
      {85, 'x', 'y', 13},
      {70},
      {99},
      {200},
  };
}

struct TimedBytes {
  Bytes console;
  std::vector<uint64_t> console_times;
  Bytes aux;
};

// Sends each request to both terminals in turn and gathers what comes back,
// with the time each byte was read.
TimedBytes Exchange(SimulatedLine& line, uint64_t start_us) {
  TimedBytes seen;
  uint64_t now = start_us;
  uint8_t byte = 0;
  for (const uint8_t address : {uint8_t{1}, uint8_t{2}}) {
    for (const Bytes& request : BusyRequests()) {
      const Bytes frame = Framed(address, request);
      line.FromConsole(frame.data(), frame.size(), now);
      now += kStepUs;
      line.AdvanceTo(now);
      while (line.ConsoleRead(&byte, 1, now) == 1) {
        seen.console.push_back(byte);
        seen.console_times.push_back(now);
      }
      while (line.AuxRead(&byte, 1, now) == 1) seen.aux.push_back(byte);
    }
  }
  return seen;
}

// Leaves something behind in every part of the line and its terminals that
// is not set through a request.
void Disturb(SimulatedLine& line, uint64_t now) {
  line.set_baud(9600);
  line.set_aux_terminal(2);
  line.set_log_limit(4);
  line.SetNoise(500, now);
  const Bytes aux_line = {'a', 'u', 'x', 13};
  line.FromConsoleAux(aux_line.data(), aux_line.size(), now);
  const Bytes half_frame = {0xAA, 1, 0xFE, 3};
  line.FromConsole(half_frame.data(), half_frame.size(), now);
  const Bytes broken = {0xAA, 2, 0x00};
  line.FromConsole(broken.data(), broken.size(), now);

  Terminal& terminal = line.terminal(1);
  terminal.PressKey(49);
  terminal.SetLively(false, now);
  terminal.set_processing_delay_us(7000);
  terminal.state().motor = 7;
  terminal.state().data_text = "BAŞKA";
  terminal.state().version = "V0";
  Faults& faults = terminal.faults();
  faults.late_answer.Always();
  faults.late_answer_ms = 40;
  faults.split_answer.Times(2);
  faults.split_gap_ms = 5;
  faults.garbage.Times(1);
  faults.status_overrides.push_back({17, 0x0100, 5, {}});
  faults.setup_mode = true;
  faults.aux_short = true;
  faults.key_in_confirm_reply = true;
}

SimulatedLine NewLine() {
  SimulatedLine line;
  line.AddTerminal(1);
  line.AddTerminal(2);
  return line;
}

TEST(Reset, LeavesNothingOfWhatTheLineAndItsTerminalsWentThrough) {
  SimulatedLine line = NewLine();
  line.set_baud(57600);
  Exchange(line, 0);
  Disturb(line, 2'000'000);
  ASSERT_FALSE(line == NewLine());

  line.Reset();

  EXPECT_TRUE(line.terminal(1) == Terminal(1));
  EXPECT_TRUE(line.terminal(2) == Terminal(2));
  EXPECT_TRUE(line == NewLine());
}

TEST(Reset, AResetLineAnswersByteForByteAsANewOne) {
  SimulatedLine used = NewLine();
  used.set_baud(57600);
  Exchange(used, 0);
  Disturb(used, 2'000'000);
  used.Reset();
  used.set_baud(57600);
  SimulatedLine fresh = NewLine();
  fresh.set_baud(57600);

  const TimedBytes after_reset = Exchange(used, 0);
  const TimedBytes from_new = Exchange(fresh, 0);

  ASSERT_GT(from_new.console.size(), 2 * BusyRequests().size() * 7);
  ASSERT_FALSE(from_new.aux.empty());
  EXPECT_EQ(after_reset.console, from_new.console);
  EXPECT_EQ(after_reset.console_times, from_new.console_times);
  EXPECT_EQ(after_reset.aux, from_new.aux);
  EXPECT_EQ(used.Requests().size(), 2 * BusyRequests().size());
}

TEST(Reset, KeepsEachTerminalAtItsAddressAndItsMemoriesStorage) {
  SimulatedLine line = NewLine();
  Terminal& terminal = line.terminal(2);
  terminal.state().eeprom[0x1234] = 0x00;
  const uint8_t* eeprom = terminal.state().eeprom.data();
  const uint8_t* program = terminal.state().program_memory.data();

  line.Reset();

  EXPECT_EQ(&line.terminal(2), &terminal);
  EXPECT_EQ(terminal.address(), 2);
  EXPECT_EQ(terminal.state().eeprom.data(), eeprom);
  EXPECT_EQ(terminal.state().program_memory.data(), program);
  EXPECT_EQ(terminal.state().eeprom[0x1234], kErasedByte);
  EXPECT_EQ(line.terminals().size(), 2u);
}

}  // namespace
}  // namespace volmar::sim
