// The terminal's CRC-16 (CRC-16/ARC: reflected polynomial 0xA001, initial
// value 0, no final inversion), over request payloads, reply records and the
// firmware image. Written here rather than taken from the console, so that a
// fault in the console's CRC shows as a refused frame instead of agreeing with
// itself. A table of 256 steps keeps the firmware check over 55 KB cheap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace volmar::sim {

uint16_t Crc16(const uint8_t* data, size_t count);

}  // namespace volmar::sim
