/*
 * Lays a terminal's reply out as line bytes and tells whether the console could decode its
 * records. One template writes the frame byte by byte to a callback, so encoding and size counting
 * share a single layout and cannot drift apart. Callers fill the records with the append helpers,
 * check them with DecodedWhole() and EncodedSize() where room is tight, and then encode; 0xAA is
 * doubled only while encoding.
 */
#include "sim/reply_frame.h"

#include "sim/crc16.h"
#include "sim/protocol_numbers.h"

namespace volmar::sim {
namespace {

// Size of the record at `at`, tag included; 0 for a tag the console does not know.
size_t RecordSize(const std::vector<uint8_t>& records, size_t at) {
  switch (records[at]) {
    case record_tag::kWord1:
    case record_tag::kWord2:
    case record_tag::kWord3:
    case record_tag::kWord4:
      return 3;
    case record_tag::kCounter0:
    case record_tag::kCounter1:
    case record_tag::kLong7:
    case record_tag::kLong8:
    case record_tag::kEncoder:
      return 5;
    case record_tag::kInputs:
    case record_tag::kPassedOver:
      return 2;
    case record_tag::kKey:
      return 3;
    case record_tag::kDataText:
    case record_tag::kExtDataText: {
      // The text starts after the tag and a type byte and runs to its zero. With no zero the size
      // comes out past the end of the area, which DecodedWhole() turns into false.
      size_t end = at + 2;
      while (end < records.size() && records[end] != 0) ++end;
      return end + 1 - at;
    }
    case record_tag::kNvram:
      return 9;
    case record_tag::kVersion:
      return 41;
    case record_tag::kText35:
      return 65;
    default:
      return 0;
  }
}

constexpr size_t kMaxRemainingRecords = 64;

// The records that go out: as many as the length byte's eight bits count.
uint8_t SentLength(const Reply& reply) {
  return static_cast<uint8_t>(reply.records.size());
}

uint16_t RecordCrc(const Reply& reply, uint16_t crc_error) {
  return static_cast<uint16_t>(Crc16(reply.records.data(), SentLength(reply)) ^ crc_error);
}

uint8_t Flags(const Reply& reply) {
  uint8_t flags = reply.status & framing::kStatusMask;
  if (reply.motor) flags |= framing::kFlagMotor;
  if (reply.has_record_area()) flags |= framing::kFlagRecords;
  return flags;
}

// The frame's layout in one place: each byte goes to `put`, which keeps it
// or only counts it.
template <typename Put>
void WriteReply(uint8_t address, const Reply& reply, uint16_t crc_error, Put put) {
  const auto put_doubled = [&put](uint8_t byte) {
    put(byte);
    if (byte == framing::kStartByte) put(framing::kStartByte);
  };
  const uint8_t flags = Flags(reply);
  for (uint8_t byte : {framing::kStartByte, address, static_cast<uint8_t>(0xFF - address), flags,
                       static_cast<uint8_t>(0xFF - flags)})
    put(byte);
  if (reply.motor) put(*reply.motor);
  if (!reply.has_record_area()) return;

  const uint8_t length = SentLength(reply);
  put(length);
  put(static_cast<uint8_t>(0xFF - length));
  // The length counts a record byte 0xAA once though it takes two places on the line: records AA
  // 01 go out with length 2 as AA AA 01.
  for (size_t i = 0; i < length; ++i) put_doubled(reply.records[i]);
  const uint16_t crc = RecordCrc(reply, crc_error);
  put_doubled(static_cast<uint8_t>(crc & 0xFF));
  put_doubled(static_cast<uint8_t>(crc >> 8));
}

}  // namespace

bool DecodedWhole(const std::vector<uint8_t>& records) {
  size_t at = 0;
  while (at < records.size()) {
    const size_t size = RecordSize(records, at);
    if (size == 0) return false;
    at += size;
    // A record may overshoot the end, so the subtraction waits for the bounds check; unsigned, it
    // would wrap.
    if (at < records.size() && records.size() - at > kMaxRemainingRecords) return false;
  }
  return at == records.size();
}

std::vector<uint8_t> EncodeReply(uint8_t address, const Reply& reply, uint16_t crc_error) {
  std::vector<uint8_t> out;
  EncodeReply(address, reply, crc_error, out);
  return out;
}

// `out` is cleared before the reply is read, so it must not be the reply's own record vector.
void EncodeReply(uint8_t address, const Reply& reply, uint16_t crc_error,
                 std::vector<uint8_t>& out) {
  out.clear();
  WriteReply(address, reply, crc_error, [&out](uint8_t byte) { out.push_back(byte); });
}

// The address passed is a dummy: header bytes are not doubled, so it cannot change the size.
size_t EncodedSize(const Reply& reply) {
  size_t size = 0;
  WriteReply(0, reply, 0, [&size](uint8_t) { ++size; });
  return size;
}

void AppendTag(std::vector<uint8_t>& records, uint8_t tag) {
  records.push_back(tag);
}

void AppendU32(std::vector<uint8_t>& records, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    records.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace volmar::sim
