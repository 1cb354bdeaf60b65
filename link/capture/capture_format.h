// What a capture file holds, in one place: pcapng, one packet per frame on
// the wire (or run of bytes on the auxiliary port), each behind a small
// header of our own in the link type LINKTYPE_USER5. The dissector
// (wireshark/volmar50.lua) reads the same layout.
//
// Packet header, then the bytes as they went over the wire:
//   0  header version, 1
//   1  header length in bytes, 10
//   2  kind: 0 request frame, 1 reply as read (empty: nothing came),
//      2 bytes left over and thrown away, 3 auxiliary port out, 4 in
//   3  direction: 0 sent by the console, 1 read by the console
//   4  port: 0 the terminals' line, 1 the auxiliary port
//   5  attempt of the exchange, 1 to 3 (0 outside an exchange)
//   6  address of the exchange (its request frame's address byte)
//   7  command of the exchange (its request's first byte)
//   8  the console's verdict on a reply: 0 accepted, 1 no reply, 2 no start
//      byte, 3 fewer than five bytes, 4 bad CRC (0 for other kinds)
//   9  reserved, 0
// The pcapng packet's flags carry the direction too (inbound, outbound), and
// its interface is the port: interface 0 the line, 1 the auxiliary port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/monitor/line_log.h"

namespace volmar::capture {

// LINKTYPE_USER5: the user range (147 to 162) is for private encapsulations.
inline constexpr uint16_t kLinkType = 152;

inline constexpr uint8_t kHeaderVersion = 1;
inline constexpr size_t kHeaderLength = 10;

enum class Direction : uint8_t { Sent = 0, Read = 1 };
enum class PortIndex : uint8_t { Line = 0, Aux = 1 };
inline constexpr uint32_t kInterfaces = 2;

constexpr Direction DirectionOf(LineRowKind kind) {
  return kind == LineRowKind::Request || kind == LineRowKind::AuxOut ? Direction::Sent
                                                                     : Direction::Read;
}

constexpr PortIndex PortOf(LineRowKind kind) {
  return kind == LineRowKind::AuxOut || kind == LineRowKind::AuxIn ? PortIndex::Aux
                                                                   : PortIndex::Line;
}

}  // namespace volmar::capture
