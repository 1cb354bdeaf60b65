// Request and reply frames. All work is done in place on the fixed areas the
// link owns; nothing here allocates, reads a clock or touches a port.
//
// Request frame: AA, address, ~address, N, ~N, then the N payload bytes and
// their CRC-16 (low byte first), every 0xAA from offset 5 on sent twice.
// Reply frame: AA, x, x, flags, x, [motor byte if flags bit 6],
// [L, x, L record bytes, CRC-16 of the records if flags bit 7], 0xAA doubled
// inside the record area and its CRC. Header bytes are taken as they stand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace volmar {

constexpr size_t kRequestBufferSize = 65536;
// Five header bytes plus a 255-byte payload and its CRC, every byte doubled.
constexpr size_t kFrameAreaSize = 5 + 2 * (255 + 2);
constexpr size_t kReplyAreaSize = 128;

using RequestBufferArea = std::array<uint8_t, kRequestBufferSize>;
using FrameAreaBuffer = std::array<uint8_t, kFrameAreaSize>;
using ReplyAreaBuffer = std::array<uint8_t, kReplyAreaSize>;

constexpr uint8_t kStartByte = 0xAA;
constexpr uint8_t kFlagRecords = 0x80;
constexpr uint8_t kFlagMotor = 0x40;
constexpr uint8_t kStatusMask = 0x0F;

// Frames request bytes 0..n-1 for `address` into `frame` and returns the
// frame's length (which may exceed 255 when many bytes are doubled). Leaves
// the request moved up to bytes 5..n+4 and its CRC in bytes n+5, n+6.
size_t BuildFrame(RequestBufferArea& request, uint8_t n, uint8_t address, FrameAreaBuffer& frame);

// Why a reply was taken or not, in the order the rules are tried.
enum class ReplyVerdict : uint8_t {
  Accepted,
  NoReply,      // nothing arrived, or the read failed
  NoStartByte,  // the first byte is not 0xAA
  TooShort,     // fewer than five bytes
  BadCrc,       // the record area does not match its CRC
};

// Judges the `r` bytes received into `reply` (1..128). With flags bit 7 it
// copies the de-stuffed record area and its CRC into request bytes 0..L+1,
// whatever the verdict.
ReplyVerdict JudgeReply(const ReplyAreaBuffer& reply, size_t r, RequestBufferArea& request);
inline bool CheckReply(const ReplyAreaBuffer& reply, size_t r, RequestBufferArea& request) {
  return JudgeReply(reply, r, request) == ReplyVerdict::Accepted;
}

// After an accepted reply: request byte 3 := flags; request bytes 5..r-1 :=
// the reply from raw position 5 on, de-stuffed from the record area on.
void UnpackReply(const ReplyAreaBuffer& reply, size_t r, RequestBufferArea& request);

// Raw position of the motor byte and of the record-area length in a reply.
constexpr size_t kMotorPosition = 5;
constexpr size_t RecordLengthPosition(uint8_t flags) {
  return (flags & kFlagMotor) ? 6 : 5;
}
// First record: raw position in the reply, and index in the unpacked request buffer.
constexpr size_t RecordStart(uint8_t flags) {
  return (flags & kFlagMotor) ? 8 : 7;
}

}  // namespace volmar
