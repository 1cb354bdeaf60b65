// The terminal's reply frame: AA, address, ~address, flags, 0xFF - flags,
// [motor byte], [L, 0xFF - L, L record bytes, CRC-16 of the records, low
// byte first]. Flags: bit 7 records, bit 6 motor byte, bits 0-3 status. The
// header bytes go out as they stand; 0xAA is doubled only inside the record
// area and its CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace volmar::sim {

// The largest reply the console takes in one read.
constexpr size_t kMaxReplySize = 128;

struct Reply {
  uint8_t status = 0;
  std::optional<uint8_t> motor;
  std::vector<uint8_t> records;
  // Sends a record area even when `records` is empty (L = 0).
  bool force_record_area = false;

  bool has_record_area() const { return force_record_area || !records.empty(); }
  // Back to an empty reply; the records keep their storage.
  void Clear() {
    status = 0;
    motor.reset();
    records.clear();
    force_record_area = false;
  }
};

// The reply as it goes on the line. `crc_error` is XORed into the record
// area's CRC (0 for a sound reply).
std::vector<uint8_t> EncodeReply(uint8_t address, const Reply& reply, uint16_t crc_error = 0);
// The same into `out`, whose storage is used again.
void EncodeReply(uint8_t address, const Reply& reply, uint16_t crc_error,
                 std::vector<uint8_t>& out);
// How many bytes the sound reply takes on the line.
size_t EncodedSize(const Reply& reply);

// True when the console decodes every record of `records`: it walks the area
// with an 8-bit count of what remains and stops as soon as that count reads
// above 64, so everything after the first record has to fit into 64 bytes.
bool DecodedWhole(const std::vector<uint8_t>& records);

// Appends records in the terminal's byte order (least significant first).
void AppendTag(std::vector<uint8_t>& records, uint8_t tag);
void AppendU32(std::vector<uint8_t>& records, uint32_t value);

}  // namespace volmar::sim
