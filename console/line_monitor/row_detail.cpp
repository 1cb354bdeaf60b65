/*
 * Breaks one log row down for the detail pane: HexDump lays out raw bytes, FrameFields names the
 * parts of a request or reply. RequestFields and ReplyFields go through the frame from the front
 * and stop where its bytes run out. Both append to one Fields list, whose order is the order
 * shown; for an accepted reply with records the decoder then calls RecordFields, which appends to
 * the same list. The work is done in local buffers, so nothing is kept from one call to the next.
 */
#include "console/line_monitor/row_detail.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "console/code_page_1254.h"
#include "link/protocol/command_codes.h"
#include "link/protocol/crc16.h"
#include "link/protocol/frame_codec.h"
#include "link/protocol/record_decoder.h"
#include "link/protocol/record_tags.h"
#include "link/protocol/status_text.h"

namespace volmar {
namespace {

constexpr size_t kDumpWidth = 16;

// `digits` is the least width, filled with zeros: Hex(10, 4) gives "0x000A". Only the digits are
// made upper case; the "0x" is joined on afterwards.
QString Hex(unsigned value, int digits) {
  return QLatin1String("0x") +
         QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Takes a long long so that a byte is widened to a number and never read as a character.
QString Dec(long long value) {
  return QString::number(value);
}

// The fields, one "name = value" a line.
class Fields {
 public:
  void Add(const char* name, const QString& value) {
    // Both texts go in with one arg call, so a "%1" or "%2" inside a terminal text is not taken
    // for a place marker.
    lines_ << QStringLiteral("%1 = %2").arg(QLatin1String(name), value);
  }
  QString Joined() const { return lines_.join(QLatin1Char('\n')); }

 private:
  QStringList lines_;
};

QString CommandValue(uint8_t code) {
  return QStringLiteral("%1 (%2)").arg(code).arg(
      QCoreApplication::translate("Command", command::Name(code)));
}

// A terminal text up to its first zero byte, quoted.
template <class Text>
QString Quoted(const Text& text) {
  return QLatin1Char('"') + DecodeFromTerminal(text.View()) + QLatin1Char('"');
}

// The records as the dissector names their fields.
class RecordFields final : public RecordWatcher {
 public:
  // Keeps a reference to the caller's list, which has to outlive the decoding.
  explicit RecordFields(Fields& fields) : fields_(fields) {}

  // The tag's line comes first, so each record starts with one. A tag without a case, such as
  // kPassedOver, leaves that line alone.
  void RecordDecoded(uint8_t tag, const DeviceState& s) override {
    fields_.Add("volmar.record.tag", Dec(tag));
    switch (tag) {
      case record_tag::kWord1:
        return fields_.Add("volmar.record.word1", Dec(s.Tag1Word));
      case record_tag::kWord2:
        return fields_.Add("volmar.record.word2", Dec(s.Tag2Word));
      case record_tag::kWord3:
        return fields_.Add("volmar.record.word3", Dec(s.Tag3Word));
      case record_tag::kWord4:
        return fields_.Add("volmar.record.word4", Dec(s.Tag4Word));
      case record_tag::kCounter0:
        return fields_.Add("volmar.record.counter0", Dec(s.Counter0));
      case record_tag::kCounter1:
        return fields_.Add("volmar.record.counter1", Dec(s.Counter1));
      case record_tag::kLong7:
        return fields_.Add("volmar.record.long7", Dec(s.Tag7Long));
      case record_tag::kLong8:
        return fields_.Add("volmar.record.long8", Dec(s.Tag8Long));
      case record_tag::kEncoder:
        return fields_.Add("volmar.record.encoder", Dec(s.Encoder));
      case record_tag::kInputs:
        return fields_.Add("volmar.record.inputs", Dec(s.DigitalInputs));
      case record_tag::kKey:
        fields_.Add("volmar.record.key_group", Dec(s.KeyGroup));
        return fields_.Add("volmar.record.key", Dec(s.KeyCode));
      case record_tag::kDataText:
        fields_.Add("volmar.record.key_group", Dec(s.KeyGroup));
        return fields_.Add("volmar.record.data_text", Quoted(s.DataText));
      case record_tag::kExtDataText:
        return fields_.Add("volmar.record.ext_data_text", Quoted(s.ExtDataText));
      case record_tag::kNvram:
        return fields_.Add("volmar.record.nvram", Quoted(s.NvramText));
      case record_tag::kVersion:
        return fields_.Add("volmar.record.version", Quoted(s.VersionText));
      case record_tag::kText35:
        return fields_.Add("volmar.record.text35", Quoted(s.Tag35Text));
      default:
        return;
    }
  }

 private:
  Fields& fields_;
};

void RequestFields(std::span<const uint8_t> frame, Fields& fields) {
  // The five bytes in front of the payload are shown together or not at all.
  if (frame.size() < 5) return;
  fields.Add("volmar.start", Hex(frame[0], 2));
  fields.Add("volmar.address", Dec(frame[1]));
  fields.Add("volmar.address.complement", Dec(frame[2]));
  const uint8_t n = frame[3];
  fields.Add("volmar.length", Dec(n));
  fields.Add("volmar.length.complement", Dec(frame[4]));
  // The payload and its CRC without the doubled 0xAA bytes.
  std::vector<uint8_t> bytes;
  int doubled = 0;
  // Copies each byte and skips the twin of a doubled start byte: 05 AA AA 07 becomes 05 AA 07 with
  // one counted. Skipping moves past the pair, so a third AA in a row starts anew. A single AA is
  // kept as it is.
  for (size_t at = 5; at < frame.size(); ++at) {
    bytes.push_back(frame[at]);
    if (frame[at] == kStartByte && at + 1 < frame.size() && frame[at + 1] == kStartByte) {
      ++doubled;
      ++at;
    }
  }
  fields.Add("volmar.doubled", Dec(doubled));
  if (bytes.empty()) return;
  fields.Add("volmar.command", CommandValue(bytes[0]));
  // `n` counts payload bytes after the doubled ones are taken out, so it is compared with `bytes`
  // and not with the frame. Two more are needed for the CRC.
  if (bytes.size() < size_t{n} + 2) return;
  // The CRC is sent low byte first: 34 12 reads as 0x1234. It is computed over the `n` payload
  // bytes, without the five in front.
  const uint16_t sent = static_cast<uint16_t>(bytes[n] | bytes[n + 1] << 8);
  const uint16_t computed = Crc16(bytes.data(), n);
  fields.Add("volmar.crc", Hex(sent, 4));
  fields.Add("volmar.crc.computed", Hex(computed, 4));
  fields.Add("volmar.crc.status",
             sent == computed ? QStringLiteral("good") : QStringLiteral("bad"));
}

void ReplyFields(std::span<const uint8_t> bytes, ReplyVerdict verdict, Fields& fields) {
  // `r` bounds every read below: a field is added only when its byte came in.
  const size_t r = std::min(bytes.size(), kReplyAreaSize);
  if (r > 0) fields.Add("volmar.start", Hex(bytes[0], 2));
  if (r > 1) fields.Add("volmar.reply.byte1", Hex(bytes[1], 2));
  if (r > 2) fields.Add("volmar.reply.byte2", Hex(bytes[2], 2));
  if (r < 4) return;
  const uint8_t flags = bytes[3];
  fields.Add("volmar.flags", Hex(flags, 2));
  fields.Add("volmar.flags.records",
             (flags & kFlagRecords) ? QStringLiteral("1") : QStringLiteral("0"));
  fields.Add("volmar.flags.motor",
             (flags & kFlagMotor) ? QStringLiteral("1") : QStringLiteral("0"));
  fields.Add("volmar.status", QStringLiteral("%1 (%2)")
                                  .arg(flags & kStatusMask)
                                  .arg(QString::fromUtf8(StatusText(flags & kStatusMask))));
  if (r > 4) fields.Add("volmar.reply.byte4", Hex(bytes[4], 2));
  if ((flags & kFlagMotor) && r > kMotorPosition)
    fields.Add("volmar.motor", Dec(bytes[kMotorPosition]));
  // Where the length byte sits depends on the flags, so byte 3 must have been read first.
  const size_t length_at = RecordLengthPosition(flags);
  if (!(flags & kFlagRecords) || r <= length_at) return;
  const uint8_t length = bytes[length_at];
  fields.Add("volmar.records.length", Dec(length));
  if (r > length_at + 1) fields.Add("volmar.records.byte", Hex(bytes[length_at + 1], 2));

  // Judged again apart from the link, which leaves the record area and its
  // CRC without the doubled 0xAA bytes at the start of the request area.
  ReplyAreaBuffer reply{};
  std::copy_n(bytes.begin(), r, reply.begin());
  auto scratch = std::make_unique<RequestBufferArea>();
  scratch->fill(0);
  // Called for what it leaves in the scratch buffer; the result is dropped, since the row already
  // carries the link's verdict.
  JudgeReply(reply, r, *scratch);
  // The CRC follows the record bytes: with a length of 6 it lies at 6 and 7, low byte first. It is
  // read before UnpackReply below, which works in the same buffer.
  const uint16_t sent = static_cast<uint16_t>((*scratch)[length] | (*scratch)[length + 1] << 8);
  fields.Add("volmar.crc", Hex(sent, 4));
  fields.Add("volmar.crc.computed", Hex(Crc16(scratch->data(), length), 4));
  fields.Add("volmar.crc.status",
             verdict == ReplyVerdict::BadCrc ? QStringLiteral("bad") : QStringLiteral("good"));
  if (verdict != ReplyVerdict::Accepted) return;
  UnpackReply(reply, r, *scratch);
  RecordFields records(fields);
  DeviceState state;
  DecodeRecords(*scratch, length, RecordStart(flags), state, nullptr, &records);
}

}  // namespace

QString HexDump(std::span<const uint8_t> bytes) {
  QStringList lines;
  for (size_t at = 0; at < bytes.size(); at += kDumpWidth) {
    const size_t count = std::min(kDumpWidth, bytes.size() - at);
    QString hex;
    QString text;
    // Runs the full width even on a short last line, where three spaces stand in for each absent
    // byte, so the text column stays aligned. Of 20 bytes, the second line holds 4 and is padded
    // for 12.
    for (size_t i = 0; i < kDumpWidth; ++i) {
      if (i == kDumpWidth / 2) hex += QLatin1Char(' ');
      if (i >= count) {
        hex += QLatin1String("   ");
        continue;
      }
      const uint8_t byte = bytes[at + i];
      hex += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
      const char one = static_cast<char>(byte);
      // Decoded one byte at a time, so that each byte gives exactly one character of the text
      // column.
      const QString shown = DecodeFromTerminal(std::string_view(&one, 1));
      // Control bytes, and those the code page leaves without a character.
      const bool printable =
          shown.size() == 1 && shown[0].isPrint() && shown[0] != QChar::ReplacementCharacter;
      text += printable ? shown : QStringLiteral(".");
    }
    // The offset is in hex, so the second line starts with "0010". Hex and text go in with one
    // call, which leaves a "%" in the text alone.
    lines << QStringLiteral("%1  %2 %3").arg(at, 4, 16, QLatin1Char('0')).arg(hex, text);
  }
  return lines.join(QLatin1Char('\n'));
}

QString FrameFields(const LineRow& row) {
  Fields fields;
  if (row.kind == LineRowKind::Request) RequestFields(row.bytes, fields);
  if (row.kind == LineRowKind::Reply) {
    fields.Add("volmar.verdict", Dec(static_cast<int>(row.verdict)));
    ReplyFields(row.bytes, row.verdict, fields);
  }
  return fields.Joined();
}

}  // namespace volmar
