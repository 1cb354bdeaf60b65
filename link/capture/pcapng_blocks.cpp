/*
 * Builds pcapng blocks in memory: the opening section and interface blocks, and one enhanced
 * packet block per row. Both builders go through BlockWriter, which tracks the position, pads to
 * four bytes and fills in block lengths. FileStart runs its sequence twice, first to measure and
 * then to write, while WritePacket fills the caller's area and returns 0 if the block does not
 * fit.
 */
#include "link/capture/pcapng_blocks.h"

#include <algorithm>
#include <cstring>

#include "link/capture/capture_format.h"

namespace volmar::capture {
namespace {

// Reads the same in either byte order, so a reader can recognise the block before the magic tells
// it which order applies.
constexpr uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr uint32_t kInterfaceBlock = 0x00000001;
constexpr uint32_t kEnhancedPacketBlock = 0x00000006;
constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;

constexpr uint16_t kEndOfOptions = 0;
constexpr uint16_t kShbUserApplication = 4;
// Option codes count within their block type: 2 is the name in an interface block but the flags in
// a packet block.
constexpr uint16_t kIfName = 2;
constexpr uint16_t kIfDescription = 3;
constexpr uint16_t kEpbFlags = 2;
constexpr uint16_t kEpbDropCount = 4;
// epb_flags bits 0-1: 1 inbound, 2 outbound.
constexpr uint32_t kInbound = 1;
constexpr uint32_t kOutbound = 2;

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
constexpr size_t Padded(size_t length) {
  return (length + 3) & ~size_t{3};
}

// Appends to the area in the host's byte order, which the section header's
// magic announces to the reader; stops taking bytes once the area is full,
// but goes on counting the length the blocks need.
class BlockWriter {
 public:
  explicit BlockWriter(std::span<uint8_t> out) : out_(out) {}

  void Bytes(const void* data, size_t count) {
    if (length_ + count > out_.size()) {
      full_ = true;
    } else if (count > 0) {
      std::memcpy(out_.data() + length_, data, count);
    }
    // Counting on past the end also keeps later, smaller pieces out, since the length never goes
    // back below the area's size.
    length_ += count;
  }
  void U16(uint16_t value) { Bytes(&value, sizeof value); }
  void U32(uint32_t value) { Bytes(&value, sizeof value); }
  void U64(uint64_t value) { Bytes(&value, sizeof value); }
  void Pad() {
    constexpr uint8_t kZeros[4] = {};
    // Pads the whole length, not just the last value. This works because every block starts on a
    // multiple of four.
    Bytes(kZeros, Padded(length_) - length_);
  }
  void Option(uint16_t code, const void* value, size_t count) {
    U16(code);
    // The count excludes the padding: a 5-byte text is stored with length 5 but takes 12 bytes, 4
    // of them for code and length.
    U16(static_cast<uint16_t>(count));
    Bytes(value, count);
    Pad();
  }
  void TextOption(uint16_t code, std::string_view text) {
    // The length field has 16 bits, so longer text is cut to fit.
    if (!text.empty()) Option(code, text.data(), std::min<size_t>(text.size(), 0xFFFF));
  }

  // Opens a block; Close writes its length at both ends.
  void Open(uint32_t type) {
    start_ = length_;
    U32(type);
    // Holds the place of the length, which is known only at Close.
    U32(0);
  }
  void Close() {
    // The added 4 is the closing length field itself, not yet written here. An interface block
    // without options has 20 bytes so far and a total of 24.
    const auto total = static_cast<uint32_t>(length_ - start_ + 4);
    U32(total);
    if (!full_) std::memcpy(out_.data() + start_ + 4, &total, sizeof total);
  }

  // The length written; 0 when the area was too small.
  size_t length() const { return full_ ? 0 : length_; }
  // The length the blocks need, written or not.
  size_t needed() const { return length_; }

 private:
  std::span<uint8_t> out_;
  size_t length_ = 0;
  // Start of the one open block; blocks cannot be nested, as a second Open would overwrite it.
  size_t start_ = 0;
  bool full_ = false;
};

void WriteInterface(BlockWriter& w, std::string_view name, std::string_view description) {
  w.Open(kInterfaceBlock);
  w.U16(kLinkType);
  w.U16(0);  // reserved
  w.U32(0);  // no snap length: every byte is kept
  w.TextOption(kIfName, name);
  w.TextOption(kIfDescription, description);
  w.U16(kEndOfOptions);
  w.U16(0);
  w.Close();
}

void WriteFileStart(BlockWriter& w, std::string_view application, std::string_view line_port,
                    std::string_view aux_port) {
  w.Open(kSectionHeaderBlock);
  w.U32(kByteOrderMagic);
  w.U16(1);  // version 1.0
  w.U16(0);
  w.U64(~uint64_t{0});  // section length not given
  w.TextOption(kShbUserApplication, application);
  w.U16(kEndOfOptions);
  w.U16(0);
  w.Close();
  // Interfaces are numbered by their order in the section, so the line must come first to match
  // the PortIndex values that packets carry.
  WriteInterface(w, line_port, "terminals' line");
  WriteInterface(w, aux_port, "auxiliary port");
}

}  // namespace

std::vector<uint8_t> FileStart(std::string_view application, std::string_view line_port,
                               std::string_view aux_port) {
  // An empty area takes no bytes but still yields the needed length. Both passes must get the same
  // arguments, or the vector would not fit the second.
  BlockWriter measure(std::span<uint8_t>{});
  WriteFileStart(measure, application, line_port, aux_port);
  std::vector<uint8_t> start(measure.needed());
  BlockWriter w(start);
  WriteFileStart(w, application, line_port, aux_port);
  return start;
}

size_t WritePacket(std::span<uint8_t> out, const LineRow& row, uint64_t epoch_us,
                   uint64_t lost_before) {
  const bool reply = row.kind == LineRowKind::Reply;
  const uint8_t header[kHeaderLength] = {
      kHeaderVersion,
      static_cast<uint8_t>(kHeaderLength),
      static_cast<uint8_t>(row.kind),
      static_cast<uint8_t>(DirectionOf(row.kind)),
      static_cast<uint8_t>(PortOf(row.kind)),
      row.attempt,
      row.address,
      row.command,
      reply ? static_cast<uint8_t>(row.verdict) : uint8_t{0},
      0,
  };
  // An empty reply still captures the 10 header bytes. They pad to 12, and its block comes to 56
  // bytes when no drop count is given.
  const auto captured = static_cast<uint32_t>(kHeaderLength + row.bytes.size());
  const uint32_t flags = DirectionOf(row.kind) == Direction::Read ? kInbound : kOutbound;

  BlockWriter w(out);
  w.Open(kEnhancedPacketBlock);
  w.U32(static_cast<uint32_t>(PortOf(row.kind)));
  // The stamp goes as two 32-bit halves, high one first whatever the host's byte order.
  // Microseconds are the format's default unit, so the interface blocks need no resolution option.
  w.U32(static_cast<uint32_t>(epoch_us >> 32));
  w.U32(static_cast<uint32_t>(epoch_us));
  w.U32(captured);
  w.U32(captured);
  w.Bytes(header, sizeof header);
  w.Bytes(row.bytes.data(), row.bytes.size());
  w.Pad();
  w.Option(kEpbFlags, &flags, sizeof flags);
  if (lost_before > 0) w.Option(kEpbDropCount, &lost_before, sizeof lost_before);
  w.U16(kEndOfOptions);
  w.U16(0);
  w.Close();
  return w.length();
}

}  // namespace volmar::capture
