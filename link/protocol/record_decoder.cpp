/*
 * Turns the record area of an unpacked reply into DeviceState values. DecodeRecords loops over the
 * records: the tag byte picks the case, the case pulls its bytes through a RecordReader and stores
 * them, and then the listener and the watcher are told. No record carries its size, so the
 * reader's position after a case is the measure of what that record used up.
 */
#include "link/protocol/record_decoder.h"

#include <cstdio>

#include "link/link_listener.h"
#include "link/protocol/record_tags.h"

namespace volmar {
namespace {

// Decoding goes on while the remaining count lies in 1..64.
constexpr uint8_t kMaxRemaining = 64;

// A cursor that stops at the end of the buffer: from there on Byte() gives 0 and no longer moves.
// It keeps a reference, so the buffer must outlive it.
class RecordReader {
 public:
  RecordReader(const RequestBufferArea& request, size_t position)
      : request_(request), position_(position) {}

  size_t position() const { return position_; }
  bool AtEnd() const { return position_ >= request_.size(); }
  uint8_t Byte() { return AtEnd() ? 0 : request_[position_++]; }
  uint16_t Word() {
    // Read in a statement of its own, because the operands of | have no fixed order of evaluation.
    // Bytes 34 12 give 0x1234.
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  uint32_t Long() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= uint32_t{Byte()} << shift;
    return value;
  }
  // Appends bytes up to and including the first zero byte, or up to the end
  // of the buffer.
  template <class Text>
  void ZeroEndedText(Text& text) {
    while (!AtEnd()) {
      const uint8_t byte = Byte();
      text.Append(byte);
      if (byte == 0) break;
    }
  }
  template <class Text>
  void FixedText(Text& text, size_t count) {
    // Clears first, unlike ZeroEndedText, which adds to what the text already holds.
    text.Clear();
    for (size_t i = 0; i < count; ++i) text.Append(Byte());
  }

 private:
  const RequestBufferArea& request_;
  size_t position_;
};

// Record 14's text: "Veritipi=", the type in decimal, " / ", then the text
// bytes; the capacity keeps the first 48 bytes of the whole.
void StartExtDataText(uint8_t type, ByteText<48>& out) {
  // Type 255 gives the longest prefix, 15 characters and the ending zero, so 24 bytes are enough.
  char prefix[24];
  const int n = std::snprintf(prefix, sizeof prefix, "Veritipi=%u / ", unsigned{type});
  out.Clear();
  for (int i = 0; i < n; ++i) out.Append(static_cast<uint8_t>(prefix[i]));
}

}  // namespace

void DecodeRecords(const RequestBufferArea& request, uint8_t length, size_t start,
                   DeviceState& state, LinkListener* listener, RecordWatcher* watcher) {
  auto changed = [&](DeviceField field) {
    if (listener) listener->DeviceFieldChanged(field, state);
  };
  // Tested only after a record has been decoded, so a length of 0 still lets one record through.
  uint8_t remaining = length;
  RecordReader in(request, start);
  for (;;) {
    const size_t record_start = in.position();
    if (in.AtEnd()) return;
    const uint8_t tag = in.Byte();
    switch (tag) {
      case record_tag::kWord1:
        state.Tag1Word = in.Word();
        break;
      case record_tag::kWord2:
        state.Tag2Word = in.Word();
        break;
      case record_tag::kWord3:
        state.Tag3Word = in.Word();
        break;
      case record_tag::kWord4:
        state.Tag4Word = in.Word();
        break;
      case record_tag::kCounter0:
        state.Counter0 = static_cast<int32_t>(in.Long());
        changed(DeviceField::Counter0);
        break;
      case record_tag::kCounter1:
        state.Counter1 = static_cast<int32_t>(in.Long());
        changed(DeviceField::Counter1);
        break;
      case record_tag::kLong7:
        state.Tag7Long = in.Long();
        break;
      case record_tag::kLong8:
        state.Tag8Long = in.Long();
        break;
      case record_tag::kEncoder:
        state.Encoder = static_cast<int32_t>(in.Long());
        changed(DeviceField::Encoder);
        break;
      case record_tag::kInputs:
        state.DigitalInputs = in.Byte();
        changed(DeviceField::DigitalInputs);
        break;
      case record_tag::kKey:
        state.KeyGroup = in.Byte();
        state.KeyCode = in.Byte();
        changed(DeviceField::KeyCode);
        break;
      case record_tag::kDataText:
        // Tags 11 and 12 share KeyGroup; the later record in a reply wins.
        state.KeyGroup = in.Byte();
        state.DataText.Clear();
        in.ZeroEndedText(state.DataText);
        changed(DeviceField::DataText);
        break;
      case record_tag::kPassedOver:
        // Read only to move the cursor on to the next tag.
        in.Byte();
        break;
      case record_tag::kExtDataText:
        // Leaves the prefix in the text, so the bytes that follow are appended without a Clear.
        StartExtDataText(in.Byte(), state.ExtDataText);
        in.ZeroEndedText(state.ExtDataText);
        changed(DeviceField::ExtDataText);
        break;
      case record_tag::kNvram:
        in.FixedText(state.NvramText, 8);
        break;
      case record_tag::kVersion:
        in.FixedText(state.VersionText, 40);
        changed(DeviceField::VersionText);
        break;
      case record_tag::kText35:
        in.FixedText(state.Tag35Text, 64);
        break;
      // Without a known size the next record cannot be found, so decoding stops here and the
      // watcher is not told.
      default:
        return;  // an unknown tag ends the record area
    }
    if (watcher) watcher->RecordDecoded(tag, state);
    // The count wraps below zero, which ends the decoding.
    remaining = static_cast<uint8_t>(remaining - (in.position() - record_start));
    // With 3 left, a five-byte record leaves 254, which is above 64 and stops the loop.
    if (remaining == 0 || remaining > kMaxRemaining) return;
  }
}

}  // namespace volmar
