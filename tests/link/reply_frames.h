// Reply frames as a terminal sends them, for tests of the console's side.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "crc16.h"

namespace volmar::testing {

using Bytes = std::vector<uint8_t>;

// Without motor or records the frame is only its five header bytes. The default corrupt_index of
// -1 matches no byte.
struct ReplySpec {
  uint8_t status = 0;
  std::optional<uint8_t> motor;
  std::optional<Bytes> records;
  int corrupt_index = -1;  // flips bit 0 of this byte of records+CRC
};

// Status 0 with records {10, 9} gives flags 0x80 and complement 0x7F, then length 2 and 0xFD.
inline Bytes ReplyFrame(const ReplySpec& spec) {
  const uint8_t flags =
      static_cast<uint8_t>(spec.status | (spec.motor ? 0x40 : 0) | (spec.records ? 0x80 : 0));
  Bytes out{0xAA, 0x01, 0xFE, flags, static_cast<uint8_t>(0xFF - flags)};
  if (spec.motor) out.push_back(*spec.motor);
  if (!spec.records) return out;
  Bytes body = *spec.records;
  // Taken before the CRC is appended, so the length counts the records alone, without CRC or
  // doubled bytes.
  out.push_back(static_cast<uint8_t>(body.size()));
  out.push_back(static_cast<uint8_t>(0xFF - body.size()));
  const uint16_t crc = Crc16(body.data(), body.size());
  body.push_back(static_cast<uint8_t>(crc & 0xFF));
  body.push_back(static_cast<uint8_t>(crc >> 8));
  for (size_t i = 0; i < body.size(); ++i) {
    // Flipped after the CRC was computed, so the check fails; index 2 with two record bytes hits
    // the CRC's low byte.
    const uint8_t b = static_cast<int>(i) == spec.corrupt_index ? body[i] ^ 0x01 : body[i];
    out.push_back(b);
    if (b == 0xAA) out.push_back(0xAA);
  }
  return out;
}

inline Bytes Records(const Bytes& records, uint8_t status = 0) {
  return ReplyFrame({.status = status, .records = records});
}

}  // namespace volmar::testing
