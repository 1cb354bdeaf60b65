#include "reply_frame.h"

#include "crc16.h"
#include "frame_codec.h"
#include "protocol_numbers.h"

namespace volmar::sim {
namespace {

void AppendDoubled(std::vector<uint8_t>& out, uint8_t byte) {
  out.push_back(byte);
  if (byte == kStartByte) out.push_back(kStartByte);
}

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

}  // namespace

bool DecodedWhole(const std::vector<uint8_t>& records) {
  size_t at = 0;
  while (at < records.size()) {
    const size_t size = RecordSize(records, at);
    if (size == 0) return false;
    at += size;
    if (at < records.size() && records.size() - at > kMaxRemainingRecords) return false;
  }
  return at == records.size();
}

std::vector<uint8_t> EncodeReply(uint8_t address, const Reply& reply, uint16_t crc_error) {
  uint8_t flags = reply.status & kStatusMask;
  if (reply.motor) flags |= kFlagMotor;
  if (reply.has_record_area()) flags |= kFlagRecords;

  std::vector<uint8_t> out;
  // Header, motor byte, length pair, and the records and CRC all doubled.
  out.reserve(8 + 2 * (reply.records.size() + 2));
  out = {kStartByte, address, static_cast<uint8_t>(0xFF - address), flags,
         static_cast<uint8_t>(0xFF - flags)};
  if (reply.motor) out.push_back(*reply.motor);
  if (!reply.has_record_area()) return out;

  const auto length = static_cast<uint8_t>(reply.records.size());
  out.push_back(length);
  out.push_back(static_cast<uint8_t>(0xFF - length));
  for (size_t i = 0; i < length; ++i) AppendDoubled(out, reply.records[i]);
  const uint16_t crc = static_cast<uint16_t>(Crc16(reply.records.data(), length) ^ crc_error);
  AppendDoubled(out, static_cast<uint8_t>(crc & 0xFF));
  AppendDoubled(out, static_cast<uint8_t>(crc >> 8));
  return out;
}

void AppendTag(std::vector<uint8_t>& records, uint8_t tag) {
  records.push_back(tag);
}

void AppendU32(std::vector<uint8_t>& records, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    records.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace volmar::sim
