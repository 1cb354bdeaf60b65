#include "link/protocol/frame_codec.h"

#include <cstring>

#include "link/protocol/crc16.h"

namespace volmar {
namespace {

// Positions past the received bytes, and past the area itself, read as 0.
uint8_t RawAt(const ReplyAreaBuffer& reply, size_t position) {
  return position < reply.size() ? reply[position] : 0;
}

// Copies `count` de-stuffed bytes from raw position `from` on into `out`:
// after a byte of value 0xAA the next raw byte (its double) is skipped.
void CopyDestuffed(const ReplyAreaBuffer& reply, size_t from, uint8_t* out, size_t count) {
  size_t raw = from;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = RawAt(reply, raw++);
    out[i] = byte;
    if (byte == kStartByte) ++raw;
  }
}

}  // namespace

size_t BuildFrame(RequestBufferArea& request, uint8_t n, uint8_t address, FrameAreaBuffer& frame) {
  const uint16_t crc = Crc16(request.data(), n);
  std::memmove(request.data() + 5, request.data(), n);
  request[n + 5] = static_cast<uint8_t>(crc & 0xFF);
  request[n + 6] = static_cast<uint8_t>(crc >> 8);

  size_t length = 0;
  frame[length++] = kStartByte;
  frame[length++] = address;
  frame[length++] = static_cast<uint8_t>(0xFF - address);
  frame[length++] = n;
  frame[length++] = static_cast<uint8_t>(0xFF - n);
  for (size_t i = 5; i <= size_t{n} + 6; ++i) {
    frame[length++] = request[i];
    if (request[i] == kStartByte) frame[length++] = kStartByte;
  }
  return length;
}

ReplyVerdict JudgeReply(const ReplyAreaBuffer& reply, size_t r, RequestBufferArea& request) {
  if (reply[0] != kStartByte) return ReplyVerdict::NoStartByte;  // a reply starts with 0xAA
  if (r < 5) return ReplyVerdict::TooShort;                      // and has at least five bytes
  const uint8_t flags = reply[3];
  // No record area: nothing more to check.
  if (!(flags & kFlagRecords)) return ReplyVerdict::Accepted;

  // The record area and its CRC, de-stuffed, go to request bytes 0..L+1.
  const size_t length = RawAt(reply, RecordLengthPosition(flags));
  CopyDestuffed(reply, RecordStart(flags), request.data(), length + 2);
  const uint16_t sent = static_cast<uint16_t>(request[length] | request[length + 1] << 8);
  // The records arrived whole.
  return Crc16(request.data(), length) == sent ? ReplyVerdict::Accepted : ReplyVerdict::BadCrc;
}

void UnpackReply(const ReplyAreaBuffer& reply, size_t r, RequestBufferArea& request) {
  const uint8_t flags = reply[3];
  request[3] = flags;
  if (r < 6) return;
  // The motor byte and the length bytes stand as sent; only the record area
  // and its CRC carry doubled bytes.
  const size_t raw_until = (flags & kFlagRecords) ? RecordStart(flags) : 5;
  size_t index = 5;
  for (; index < raw_until && index < r; ++index) request[index] = RawAt(reply, index);
  if (index < r) CopyDestuffed(reply, index, request.data() + index, r - index);
}

}  // namespace volmar
