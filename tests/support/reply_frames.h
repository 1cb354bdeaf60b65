// Reply frames as a terminal sends them, for tests of the console's side.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "link/protocol/crc16.h"
#include "tests/support/bytes.h"

namespace volmar::testing {

// ReplyFrame turns these parts into wire bytes: header, flags and their complement, then the motor
// byte and the counted, CRC-closed records where set.
struct ReplyParts {
  uint8_t status = 0;
  std::optional<uint8_t> motor;
  std::optional<Bytes> records;
  int corrupt_index = -1;  // flips bit 0 of this byte of records+CRC
};

inline Bytes ReplyFrame(const ReplyParts& parts) {
  // Motor and records with status 0x01 give flags 0xC1 and complement 0x3E.
  const uint8_t flags =
      static_cast<uint8_t>(parts.status | (parts.motor ? 0x40 : 0) | (parts.records ? 0x80 : 0));
  Bytes out{0xAA, 0x01, 0xFE, flags, static_cast<uint8_t>(0xFF - flags)};
  if (parts.motor) out.push_back(*parts.motor);
  if (!parts.records) return out;
  Bytes body = *parts.records;
  // Counts the records alone, without the CRC or doubled 0xAA bytes; one byte holds at most 255.
  out.push_back(static_cast<uint8_t>(body.size()));
  out.push_back(static_cast<uint8_t>(0xFF - body.size()));
  const uint16_t crc = Crc16(body.data(), body.size());
  body.push_back(static_cast<uint8_t>(crc & 0xFF));
  body.push_back(static_cast<uint8_t>(crc >> 8));
  for (size_t i = 0; i < body.size(); ++i) {
    // Flipped after the CRC is taken, so the two disagree, yet before doubling: 0xAB becomes 0xAA
    // and goes out twice.
    const uint8_t b = static_cast<int>(i) == parts.corrupt_index ? body[i] ^ 0x01 : body[i];
    out.push_back(b);
    if (b == 0xAA) out.push_back(0xAA);
  }
  return out;
}

inline Bytes Records(const Bytes& records, uint8_t status = 0) {
  return ReplyFrame({.status = status, .records = records});
}

}  // namespace volmar::testing
