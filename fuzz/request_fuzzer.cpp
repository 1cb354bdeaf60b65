// Bytes from the console's side of the line into the simulated terminals:
// the request parser, every command's handler and the reply builder. The
// input is cut into pieces that arrive at different times, and replies are
// read back as the console would.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "crc16.h"
#include "simulated_line.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  volmar::sim::SimulatedLine line;
  line.set_baud(115200);
  line.AddTerminal(1);
  line.AddTerminal(2).state().programming = (data[0] & 4) != 0;
  line.set_aux_terminal(1);

  uint64_t now = 0;
  uint8_t reply[256];
  uint8_t frame[5 + 2 * 257];
  // Bit 0 of the first byte: raw bytes as they are, or each piece framed as
  // one request (its first byte the payload length, then the payload).
  const bool framed = (data[0] & 1) != 0;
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
    if (data[0] & 2) line.FromConsoleAux(bytes, piece, now);
    at += 1 + piece;
    now += 20'000 + (data[at - 1] * 100);
    line.AdvanceTo(now);
    while (line.ConsoleWaiting(now) > 0) line.ConsoleRead(reply, sizeof reply, now);
    while (line.AuxWaiting(now) > 0) line.AuxRead(reply, sizeof reply, now);
  }
  return 0;
}
