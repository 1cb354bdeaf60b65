/*
 * Turns one logged line row into fixed text, column by column, with no translation lookup. Cell
 * chooses the text by column and row kind, and Line joins the cells with tabs, so a written line
 * repeats what Cell gives for each column. For an accepted reply, ReplyInWords unpacks the bytes
 * again and lets the record decoder report to RecordWords, which collects the phrases. The scratch
 * area used for this is overwritten by the next reply, so calls on one object must not overlap.
 */
#include "console/line_row_text.h"

#include <QStringList>
#include <algorithm>

#include "console/code_page_1254.h"
#include "link/protocol/command_codes.h"
#include "link/protocol/record_decoder.h"
#include "link/protocol/record_tags.h"
#include "link/protocol/status_text.h"

namespace volmar {
namespace {

// Bytes a reply decodes into at most: its 128 bytes and the two in front of
// them. Cleared before each decoding so texts that run past the reply end
// alike every time.
constexpr size_t kScratchInUse = 512;

// Left-over bytes came in from the line just as replies did, so both read "in". A kind without a
// case gives an empty text.
QString DirectionText(LineRowKind kind) {
  switch (kind) {
    case LineRowKind::Request:
      return QStringLiteral("out");
    case LineRowKind::Reply:
    case LineRowKind::LeftOver:
      return QStringLiteral("in");
    case LineRowKind::AuxOut:
      return QStringLiteral("aux out");
    case LineRowKind::AuxIn:
      return QStringLiteral("aux in");
  }
  return {};
}

// Left-over rows are answered first and other kinds that are not replies end at the second test,
// so the switch sees replies alone.
QString VerdictText(const LineRow& row) {
  if (row.kind == LineRowKind::LeftOver) return QStringLiteral("left over, thrown away");
  if (row.kind != LineRowKind::Reply) return {};
  switch (row.verdict) {
    case ReplyVerdict::Accepted:
      // Byte 3 may be read here because the reply was accepted, which must mean that the row holds
      // at least four bytes. Only the bits under kStatusMask choose the status text.
      return QStringLiteral("accepted: ") +
             QString::fromUtf8(StatusText(row.bytes[3] & kStatusMask));
    case ReplyVerdict::NoReply:
      return QStringLiteral("rejected: no reply");
    case ReplyVerdict::NoStartByte:
      return QStringLiteral("rejected: no start byte");
    case ReplyVerdict::TooShort:
      return QStringLiteral("rejected: fewer than five bytes");
    case ReplyVerdict::BadCrc:
      return QStringLiteral("rejected: bad CRC");
  }
  return {};
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The shift leaves the high digit and the mask the low one: 0x4F adds "4" and then "F". Leading
// zeros stay, so 0x07 adds "07".
void AppendHex(QString& text, uint8_t byte) {
  text += QLatin1Char(kHexDigits[byte >> 4]);
  text += QLatin1Char(kHexDigits[byte & 0x0F]);
}

QString HexText(std::span<const uint8_t> bytes) {
  QString text;
  // The size is an upper bound: n bytes need 3n - 1 characters, as the first has no space before
  // it. Two bytes reserve six and use five.
  text.reserve(static_cast<qsizetype>(bytes.size() * 3));
  for (uint8_t byte : bytes) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    AppendHex(text, byte);
  }
  return text;
}

// A terminal text up to its first zero byte, quoted; control bytes written
// as \xNN so that a row stays on one line.
template <class Text>
QString Quoted(const Text& text) {
  QString shown;
  for (QChar c : DecodeFromTerminal(text.View())) {
    // Tabs and line ends are among the characters caught here; left raw, they would upset the
    // tab-separated line that Line builds. A line feed comes out as \x0A. Values here are below
    // 0x80 and fit the cast to one byte.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      shown += QStringLiteral("\\x");
      AppendHex(shown, static_cast<uint8_t>(c.unicode()));
    } else {
      shown += c;
    }
  }
  return QLatin1Char('"') + shown + QLatin1Char('"');
}

// Puts each record into words as the decoder meets it.
class RecordWords final : public RecordWatcher {
 public:
  // Called while DecodeRecords runs, with the state it is filling. The value is turned into text
  // at once, so a later record of the same type adds a second phrase and does not replace the
  // first.
  void RecordDecoded(uint8_t tag, const DeviceState& s) override {
    switch (tag) {
      case record_tag::kWord1:
        return Add(QStringLiteral("word 1 = %1").arg(s.Tag1Word));
      case record_tag::kWord2:
        return Add(QStringLiteral("word 2 = %1").arg(s.Tag2Word));
      case record_tag::kWord3:
        return Add(QStringLiteral("word 3 = %1").arg(s.Tag3Word));
      case record_tag::kWord4:
        return Add(QStringLiteral("word 4 = %1").arg(s.Tag4Word));
      case record_tag::kCounter0:
        return Add(QStringLiteral("counter 0 = %1").arg(s.Counter0));
      case record_tag::kCounter1:
        return Add(QStringLiteral("counter 1 = %1").arg(s.Counter1));
      case record_tag::kLong7:
        return Add(QStringLiteral("long 7 = %1").arg(s.Tag7Long));
      case record_tag::kLong8:
        return Add(QStringLiteral("long 8 = %1").arg(s.Tag8Long));
      case record_tag::kEncoder:
        return Add(QStringLiteral("encoder = %1").arg(s.Encoder));
      case record_tag::kInputs:
        return Add(QStringLiteral("inputs = %1").arg(int{s.DigitalInputs}));
      case record_tag::kKey:
        return Add(QStringLiteral("key group %1, key %2").arg(int{s.KeyGroup}).arg(int{s.KeyCode}));
      case record_tag::kDataText:
        // The terminal's text is put in by the last arg call, so a "%1" that it happens to contain
        // is not taken for a marker.
        return Add(QStringLiteral("key group %1, data text %2")
                       .arg(int{s.KeyGroup})
                       .arg(Quoted(s.DataText)));
      case record_tag::kPassedOver:
        return Add(QStringLiteral("record 13 passed over"));
      case record_tag::kExtDataText:
        return Add(QStringLiteral("extended data %1").arg(Quoted(s.ExtDataText)));
      case record_tag::kNvram:
        return Add(QStringLiteral("NVRAM %1").arg(Quoted(s.NvramText)));
      case record_tag::kVersion:
        return Add(QStringLiteral("version %1").arg(Quoted(s.VersionText)));
      case record_tag::kText35:
        return Add(QStringLiteral("text 35 %1").arg(Quoted(s.Tag35Text)));
      // An unlisted tag is shown by its number, so the record does not vanish from the row.
      default:
        return Add(QStringLiteral("record %1").arg(int{tag}));
    }
  }
  // Also called directly by ReplyInWords for the motor byte, which is no record and does not come
  // through the decoder.
  void Add(const QString& words) { words_ << words; }
  // Two phrases become "counter 0 = 5; encoder = 40"; no phrases give an empty string.
  QString Joined() const { return words_.join(QStringLiteral("; ")); }

 private:
  QStringList words_;
};

}  // namespace

// The object owns the scratch area for its whole life and uses it again for each reply it decodes.
LineRowText::LineRowText() : scratch_(std::make_unique<RequestBufferArea>()) {}
LineRowText::~LineRowText() = default;

QString LineRowText::Header(LineColumn column) {
  switch (column) {
    case LineColumn::Time:
      return QStringLiteral("ms");
    case LineColumn::Direction:
      return QStringLiteral("dir");
    case LineColumn::Address:
      return QStringLiteral("addr");
    case LineColumn::Command:
      return QStringLiteral("command");
    case LineColumn::Attempt:
      return QStringLiteral("try");
    case LineColumn::Bytes:
      return QStringLiteral("bytes");
    case LineColumn::Verdict:
      return QStringLiteral("verdict");
    case LineColumn::Records:
      return QStringLiteral("records");
  }
  return {};
}

QString LineRowText::Cell(const LineRow& row, LineColumn column) {
  // Address, command and attempt belong to an exchange, so rows of other kinds leave these three
  // cells empty.
  const bool of_exchange = row.kind == LineRowKind::Request || row.kind == LineRowKind::Reply;
  switch (column) {
    case LineColumn::Time:
      // One decimal of a millisecond is kept: 2350 microseconds give "2.4" or "2.3", as 2.35 has
      // no exact binary form, while 2380 give "2.4".
      return QString::number(double(row.time_us) / 1000.0, 'f', 1);
    case LineColumn::Direction:
      return DirectionText(row.kind);
    case LineColumn::Address:
      return of_exchange ? QString::number(row.address) : QString();
    case LineColumn::Command:
      return of_exchange ? QStringLiteral("%1 %2")
                               .arg(int{row.command})
                               .arg(QString::fromUtf8(command::Name(row.command)))
                         : QString();
    case LineColumn::Attempt:
      return of_exchange ? QString::number(row.attempt) : QString();
    case LineColumn::Bytes:
      return HexText(row.bytes);
    case LineColumn::Verdict:
      return VerdictText(row);
    case LineColumn::Records:
      // The verdict is tested before ReplyInWords is called, so rows of other kinds and rejected
      // replies cost no decoding.
      return row.kind == LineRowKind::Reply && row.verdict == ReplyVerdict::Accepted
                 ? ReplyInWords(row)
                 : QString();
  }
  return {};
}

QString LineRowText::Line(const LineRow& row) {
  QStringList cells;
  // The numbers 0 to 7 are cast to columns, so kLineColumns and the enum must change together.
  // Empty cells are joined too, which keeps the number of columns steady.
  for (int column = 0; column < kLineColumns; ++column)
    cells << Cell(row, static_cast<LineColumn>(column));
  return cells.join(QLatin1Char('\t'));
}

// Steps through judging, unpacking and decoding on a private copy, so the row itself is left
// unchanged.
QString LineRowText::ReplyInWords(const LineRow& row) {
  ReplyAreaBuffer reply{};
  // The smaller of the two sizes is copied and passed on, so the later calls are told of no more
  // bytes than the buffer holds.
  const size_t received = std::min(row.bytes.size(), reply.size());
  std::copy_n(row.bytes.begin(), received, reply.begin());
  std::fill_n(scratch_->begin(), kScratchInUse, uint8_t{0});
  // Unpacking follows only when the copied bytes pass the judgement; otherwise the cell is empty.
  if (JudgeReply(reply, received, *scratch_) != ReplyVerdict::Accepted) return {};
  UnpackReply(reply, received, *scratch_);

  RecordWords words;
  const uint8_t flags = reply[3];
  if (flags & kFlagMotor) words.Add(QStringLiteral("motor %1").arg(int{reply[kMotorPosition]}));
  // The motor byte and the records have a flag each, so a reply may bring both, one or neither.
  // The position of the length byte depends on the flags too and has to be worked out from them.
  if (flags & kFlagRecords) {
    // Starts anew for each reply, so nothing carries over between rows.
    DeviceState state;
    DecodeRecords(*scratch_, reply[RecordLengthPosition(flags)], RecordStart(flags), state, nullptr,
                  &words);
  }
  return words.Joined();
}

}  // namespace volmar
