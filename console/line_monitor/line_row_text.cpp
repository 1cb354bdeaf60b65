/*
 * Turns one log row into cell texts, in the operator's language for the screen and in English for
 * a saved file. Cell picks the text of a column; Line joins the local date and the cells into one
 * line. The records cell takes the longest way: the reply is judged, unpacked and decoded again
 * from its bytes, and RecordWords collects a phrase for each record the decoder reports. That work
 * uses the object's one scratch buffer, so an object can serve only one call at a time.
 * LineColumn, kLineColumns and the names in SavedHeader have to stay in step.
 */
#include "console/line_monitor/line_row_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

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

// A text marked for translation, in the operator's language on the screen
// and in English in a saved file.
QString Say(const char* context, const char* source, Wording wording) {
  // QT_TRANSLATE_NOOP at the callers only marks the literal for the translation tools; the lookup
  // itself happens here, at each call.
  return wording == Wording::Shown ? QCoreApplication::translate(context, source)
                                   : QString::fromUtf8(source);
}

QString Say(const char* source, Wording wording) {
  return Say("LineMonitor", source, wording);
}

// Left-over bytes came in from the line as a reply does, so both read "in". Device rows have no
// direction and give an empty text; Cell shows the port's name for them instead.
QString DirectionText(LineRowKind kind, Wording wording) {
  switch (kind) {
    case LineRowKind::Request:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "out"), wording);
    case LineRowKind::Reply:
    case LineRowKind::LeftOver:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "in"), wording);
    case LineRowKind::AuxOut:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "aux out"), wording);
    case LineRowKind::AuxIn:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "aux in"), wording);
    case LineRowKind::DeviceGone:
    case LineRowKind::DeviceHeld:
    case LineRowKind::DeviceBack:
      break;
  }
  return {};
}

// What became of the device behind a com port.
QString DeviceText(LineRowKind kind, Wording wording) {
  switch (kind) {
    case LineRowKind::DeviceGone:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "device gone"), wording);
    case LineRowKind::DeviceHeld:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "device back, cannot be opened yet"), wording);
    case LineRowKind::DeviceBack:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "device back, set up as before"), wording);
    default:
      return {};
  }
}

// The kind is settled before row.verdict is read, since the verdict counts for replies alone.
// Requests and aux rows give an empty text.
QString VerdictText(const LineRow& row, Wording wording) {
  if (IsDeviceRow(row.kind)) return DeviceText(row.kind, wording);
  if (row.kind == LineRowKind::LeftOver)
    return Say(QT_TRANSLATE_NOOP("LineMonitor", "left over, thrown away"), wording);
  if (row.kind != LineRowKind::Reply) return {};
  switch (row.verdict) {
    // Byte 3 holds the records and motor flags beside the status, so the mask has to come before
    // the lookup. An accepted row must therefore hold at least four bytes.
    case ReplyVerdict::Accepted:
      // The status text is the terminal's own and stays as it is.
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "accepted: %1"), wording)
          .arg(QString::fromUtf8(StatusText(row.bytes[3] & kStatusMask)));
    case ReplyVerdict::NoReply:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "rejected: no reply"), wording);
    case ReplyVerdict::NoStartByte:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "rejected: no start byte"), wording);
    case ReplyVerdict::TooShort:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "rejected: fewer than five bytes"), wording);
    case ReplyVerdict::BadCrc:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "rejected: bad CRC"), wording);
  }
  return {};
}

// The log counts in microseconds, QDateTime in milliseconds; the division drops the remainder, so
// 1999 becomes 1.
QDateTime LocalTime(uint64_t epoch_us) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(epoch_us / 1000));
}

constexpr char kClockFormat[] = "HH:mm:ss.zzz";
constexpr char kDateFormat[] = "yyyy-MM-dd";

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(QString& text, uint8_t byte) {
  text += QLatin1Char(kHexDigits[byte >> 4]);
  text += QLatin1Char(kHexDigits[byte & 0x0F]);
}

// Reserves three characters a byte, two digits and a space. The first byte gets no space in front,
// so "AA 05" takes five of its six.
QString HexText(std::span<const uint8_t> bytes) {
  QString text;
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
  // The check runs on decoded characters, but the values it catches are all below 0x80, so the
  // cast to a byte loses nothing: a tab becomes \x09. Left raw, a tab or line break would split a
  // cell of the saved file, where Line separates cells by tabs.
  for (QChar c : DecodeFromTerminal(text.View())) {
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
  explicit RecordWords(Wording wording) : wording_(wording) {}

  // Called from within DecodeRecords, with the record's values already in `s`. The phrase is built
  // at once, because a later record with the same tag would write to the same field. A tag without
  // a case of its own still shows up by its number.
  void RecordDecoded(uint8_t tag, const DeviceState& s) override {
    switch (tag) {
      case record_tag::kWord1:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "word 1 = %1"), wording_).arg(s.Tag1Word));
      case record_tag::kWord2:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "word 2 = %1"), wording_).arg(s.Tag2Word));
      case record_tag::kWord3:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "word 3 = %1"), wording_).arg(s.Tag3Word));
      case record_tag::kWord4:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "word 4 = %1"), wording_).arg(s.Tag4Word));
      case record_tag::kCounter0:
        return Add(
            Say(QT_TRANSLATE_NOOP("LineMonitor", "counter 0 = %1"), wording_).arg(s.Counter0));
      case record_tag::kCounter1:
        return Add(
            Say(QT_TRANSLATE_NOOP("LineMonitor", "counter 1 = %1"), wording_).arg(s.Counter1));
      case record_tag::kLong7:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "long 7 = %1"), wording_).arg(s.Tag7Long));
      case record_tag::kLong8:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "long 8 = %1"), wording_).arg(s.Tag8Long));
      case record_tag::kEncoder:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "encoder = %1"), wording_).arg(s.Encoder));
      case record_tag::kInputs:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "inputs = %1"), wording_)
                       .arg(int{s.DigitalInputs}));
      case record_tag::kKey:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "key group %1, key %2"), wording_)
                       .arg(int{s.KeyGroup})
                       .arg(int{s.KeyCode}));
      // The terminal's text goes in with the last arg call. Each call fills the lowest place
      // marker left, so a "%2" inside a text put in earlier would be taken for a marker.
      case record_tag::kDataText:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "key group %1, data text %2"), wording_)
                       .arg(int{s.KeyGroup})
                       .arg(Quoted(s.DataText)));
      case record_tag::kPassedOver:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "record 13 passed over"), wording_));
      case record_tag::kExtDataText:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "extended data %1"), wording_)
                       .arg(Quoted(s.ExtDataText)));
      case record_tag::kNvram:
        return Add(
            Say(QT_TRANSLATE_NOOP("LineMonitor", "NVRAM %1"), wording_).arg(Quoted(s.NvramText)));
      case record_tag::kVersion:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "version %1"), wording_)
                       .arg(Quoted(s.VersionText)));
      case record_tag::kText35:
        return Add(
            Say(QT_TRANSLATE_NOOP("LineMonitor", "text 35 %1"), wording_).arg(Quoted(s.Tag35Text)));
      default:
        return Add(Say(QT_TRANSLATE_NOOP("LineMonitor", "record %1"), wording_).arg(int{tag}));
    }
  }
  void Add(const QString& words) { words_ << words; }
  QString Joined() const { return words_.join(QStringLiteral("; ")); }

 private:
  const Wording wording_;
  QStringList words_;
};

}  // namespace

LineRowText::LineRowText() : scratch_(std::make_unique<RequestBufferArea>()) {}
LineRowText::~LineRowText() = default;

// Headings are for the screen, hence the fixed Wording::Shown; a saved file takes its names from
// SavedHeader.
QString LineRowText::Header(LineColumn column) {
  switch (column) {
    case LineColumn::Clock:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "time"), Wording::Shown);
    case LineColumn::Time:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "ms"), Wording::Shown);
    case LineColumn::Direction:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "dir"), Wording::Shown);
    case LineColumn::Address:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "addr"), Wording::Shown);
    case LineColumn::Command:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "command"), Wording::Shown);
    case LineColumn::Attempt:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "try"), Wording::Shown);
    case LineColumn::Bytes:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "bytes"), Wording::Shown);
    case LineColumn::Verdict:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "verdict"), Wording::Shown);
    case LineColumn::Records:
      return Say(QT_TRANSLATE_NOOP("LineMonitor", "records"), Wording::Shown);
  }
  return {};
}

QString LineRowText::SavedFirstLine(uint64_t origin_epoch_us) {
  const QDateTime origin = LocalTime(origin_epoch_us);
  // offsetFromUtc gives seconds, and it is the offset at the log's origin: a change to or from
  // summer time later in the log does not show in this line.
  const int offset_minutes = origin.offsetFromUtc() / 60;
  // The sign is written apart from the digits, because -30 minutes divided by 60 gives 0 hours and
  // would lose it. An offset of -12600 seconds is -210 minutes: "-", then 210 / 60 = 3 and 210 %
  // 60 = 30, so "-03:30".
  const QString offset = QStringLiteral("%1%2:%3")
                             .arg(offset_minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset_minutes) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset_minutes) % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("# volmar50 line monitor, recorded from %1 %2 local time (UTC%3)")
      .arg(origin.toString(QLatin1String(kDateFormat)),
           origin.toString(QLatin1String(kClockFormat)), offset);
}

// Ten names for nine columns: Line puts the date in front, and the others follow the order of
// LineColumn. A column added or moved there needs the same change here.
QString LineRowText::SavedHeader() {
  // Names for programs that read the file: the same in every language.
  return QStringLiteral(
      "date\ttime\ttime_ms\tdirection\taddress\tcommand\tattempt\tbytes\tverdict\trecords");
}

QString LineRowText::Cell(const LineRow& row, LineColumn column, Wording wording) {
  // Address, command and attempt belong to a request or its reply; for left-over bytes, aux
  // traffic and device rows those cells stay empty.
  const bool of_exchange = row.kind == LineRowKind::Request || row.kind == LineRowKind::Reply;
  switch (column) {
    case LineColumn::Clock:
      return LocalTime(row.wall_us).toString(QLatin1String(kClockFormat));
    case LineColumn::Time:
      // Milliseconds with one decimal: 1234567 microseconds give "1234.6".
      return QString::number(double(row.time_us) / 1000.0, 'f', 1);
    case LineColumn::Direction:
      // A device row names the com port; the port's name is the system's own.
      return IsDeviceRow(row.kind) ? QString::fromUtf8(PortName(row.port))
                                   : DirectionText(row.kind, wording);
    case LineColumn::Address:
      return of_exchange ? QString::number(row.address) : QString();
    // The number is the same in both wordings; only the name is looked up, in the "Command"
    // context.
    case LineColumn::Command:
      return of_exchange ? QStringLiteral("%1 %2")
                               .arg(int{row.command})
                               .arg(Say("Command", command::Name(row.command), wording))
                         : QString();
    case LineColumn::Attempt:
      return of_exchange ? QString::number(row.attempt) : QString();
    case LineColumn::Bytes:
      // A device row's bytes are the device's path.
      return IsDeviceRow(row.kind)
                 ? QString::fromUtf8(reinterpret_cast<const char*>(row.bytes.data()),
                                     static_cast<qsizetype>(row.bytes.size()))
                 : HexText(row.bytes);
    case LineColumn::Verdict:
      return VerdictText(row, wording);
    case LineColumn::Records:
      return row.kind == LineRowKind::Reply && row.verdict == ReplyVerdict::Accepted
                 ? ReplyInWords(row, wording)
                 : QString();
  }
  return {};
}

QString LineRowText::Line(const LineRow& row) {
  QStringList cells{LocalTime(row.wall_us).toString(QLatin1String(kDateFormat))};
  // The cast relies on LineColumn counting up from 0 without gaps to kLineColumns - 1. An empty
  // cell still takes its place between the tabs, so the later cells stay under their names.
  for (int column = 0; column < kLineColumns; ++column)
    cells << Cell(row, static_cast<LineColumn>(column), Wording::Saved);
  return cells.join(QLatin1Char('\t'));
}

// Works the words out anew from the row's raw bytes. UnpackReply has to run before DecodeRecords,
// which reads the records from the scratch buffer.
QString LineRowText::ReplyInWords(const LineRow& row, Wording wording) {
  ReplyAreaBuffer reply{};
  // The copy is cut to the size of the reply area, so a longer row cannot write past it; behind a
  // shorter one the area stays zero.
  const size_t received = std::min(row.bytes.size(), reply.size());
  std::copy_n(row.bytes.begin(), received, reply.begin());
  std::fill_n(scratch_->begin(), kScratchInUse, uint8_t{0});
  // Judged on the copied bytes, whatever verdict the row carries; a reply that does not pass here
  // gives an empty text.
  if (JudgeReply(reply, received, *scratch_) != ReplyVerdict::Accepted) return {};
  UnpackReply(reply, received, *scratch_);

  RecordWords words(wording);
  const uint8_t flags = reply[3];
  // The motor's words come before those of the records. An accepted reply with neither flag set
  // ends as an empty text.
  if (flags & kFlagMotor)
    words.Add(
        Say(QT_TRANSLATE_NOOP("LineMonitor", "motor %1"), wording).arg(int{reply[kMotorPosition]}));
  if (flags & kFlagRecords) {
    // A fresh state for each reply, so that no value is carried over from a row decoded earlier.
    DeviceState state;
    DecodeRecords(*scratch_, reply[RecordLengthPosition(flags)], RecordStart(flags), state, nullptr,
                  &words);
  }
  return words.Joined();
}

}  // namespace volmar
