// Bytes from the console's side of the line into the simulated terminals:
// the request parser, every command's handler and the reply builder. The
// input is cut into pieces that arrive at different times, and replies are
// read back as the console would. The line and its two terminals are built
// once and reset before each input, which leaves nothing of the inputs
// before it.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "link/clock.h"
#include "link/protocol/crc16.h"
#include "sim/simulated_line.h"

namespace {

// Frames a payload as the console does, so that most inputs reach the
// commands rather than dying at the CRC.
size_t Frame(const uint8_t* payload, size_t n, uint8_t address, uint8_t* out) {
  size_t length = 0;
  out[length++] = 0xAA;
  out[length++] = address;
  out[length++] = static_cast<uint8_t>(0xFF - address);
  out[length++] = static_cast<uint8_t>(n);
  out[length++] = static_cast<uint8_t>(0xFF - n);
  const uint16_t crc = volmar::Crc16(payload, n);
  const uint8_t crc_bytes[2] = {static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
  auto put = [&](uint8_t b) {
    out[length++] = b;
    if (b == 0xAA) out[length++] = 0xAA;
  };
  for (size_t i = 0; i < n; ++i) put(payload[i]);
  put(crc_bytes[0]);
  put(crc_bytes[1]);
  return length;
}

volmar::sim::SimulatedLine& Line() {
  static volmar::sim::SimulatedLine line = [] {
    volmar::sim::SimulatedLine built;
    built.AddTerminal(1);
    built.AddTerminal(2);
    return built;
  }();
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  volmar::sim::SimulatedLine& line = Line();
  // Reset as the input ends, not as the next begins: what this input
  // allocated it also frees, so libFuzzer sees no growth to run again for a
  // leak check.
  struct ResetAtEnd {
    volmar::sim::SimulatedLine& line;
    ~ResetAtEnd() { line.Reset(); }
  } reset_at_end{line};
  line.set_baud(115200);
  line.set_aux_terminal(1);
  // The first byte sets the scene. Bit 0: each piece goes framed as one
  // request, or its raw bytes as they are; bit 1: each piece also goes out of
  // the console's auxiliary port; bit 2: terminal 2 is being programmed;
  // bits 3 to 5: terminal 1 is in setup mode, has its auxiliary port shorted,
  // sends a key with a confirmation; bit 6: terminal 1 answers late and in
  // two pieces; bit 7: terminal 2 spoils its CRCs and pads its replies.
  const uint8_t scene = data[0];
  volmar::sim::Terminal& one = line.terminal(1);
  volmar::sim::Terminal& two = line.terminal(2);
  two.state().programming = (scene & 4) != 0;
  one.faults().setup_mode = (scene & 8) != 0;
  one.faults().aux_short = (scene & 16) != 0;
  one.faults().key_in_confirm_reply = (scene & 32) != 0;
  if (scene & 64) {
    one.faults().late_answer.Always();
    one.faults().late_answer_ms = 15;
    one.faults().split_answer.Always();
    one.faults().split_gap_ms = 10;
  }
  if (scene & 128) {
    two.faults().wrong_crc.Always();
    two.faults().oversize.Always();
  }

  uint64_t now = 0;
  // The console's auxiliary port sends one piece after the other.
  uint64_t aux_free_us = 0;
  uint8_t reply[256];
  uint8_t frame[5 + 2 * 257];
  const bool framed = (scene & 1) != 0;
  size_t at = 1;
  while (at < size) {
    size_t piece = 1 + data[at] % 96;
    if (at + 1 + piece > size) piece = size - at - 1;
    const uint8_t* bytes = data + at + 1;
    if (framed && piece > 0) {
      const size_t n = std::min<size_t>(piece, 255);
      const size_t length = Frame(bytes, n, (data[at] & 0x80) ? 2 : 1, frame);
      line.FromConsole(frame, length, now);
    } else if (piece > 0) {
      line.FromConsole(bytes, piece, now);
    }
    if (scene & 2) {
      const uint64_t start = std::max(now, aux_free_us);
      line.FromConsoleAux(bytes, piece, start);
      aux_free_us = start + piece * volmar::ByteTimeUs(volmar::sim::Terminal::kAuxBaud);
    }
    at += 1 + piece;
    now += 20'000 + (data[at - 1] * 100);
    line.AdvanceTo(now);
    while (line.ConsoleRead(reply, sizeof reply, now) > 0) {
    }
    while (line.AuxRead(reply, sizeof reply, now) > 0) {
    }
  }
  return 0;
}
