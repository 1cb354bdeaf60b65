// What the line monitor shows of a row, cell by cell, and the line a row
// becomes in a saved file. One place for both, so the file holds what the
// operator saw: on the screen in the operator's language, in the file in
// English, so that a saved file reads the same whoever saved it.
#pragma once

#include <QString>
#include <memory>

#include "link/monitor/line_log.h"
#include "link/protocol/frame_codec.h"

namespace volmar {

enum class LineColumn {
  Clock,  // the wall clock, local time with milliseconds
  Time,   // milliseconds since the log's origin
  Direction,
  Address,
  Command,
  Attempt,
  Bytes,
  Verdict,
  Records
};
inline constexpr int kLineColumns = 9;

enum class Wording { Shown, Saved };

class LineRowText {
 public:
  LineRowText();
  ~LineRowText();

  static QString Header(LineColumn column);
  // The first line of a saved file: the date and the local time of the
  // log's origin, from which time_ms counts, with the offset from UTC.
  static QString SavedFirstLine(uint64_t origin_epoch_us);
  // The second line of a saved file: the columns' names, separated by tabs.
  static QString SavedHeader();
  QString Cell(const LineRow& row, LineColumn column, Wording wording = Wording::Shown);
  // The cells of the row as a saved file holds them, separated by tabs: its
  // local date and time first.
  QString Line(const LineRow& row);

 private:
  // The motor byte and the records of an accepted reply, in words.
  QString ReplyInWords(const LineRow& row, Wording wording);

  // Where a reply is unpacked and decoded again, apart from the link's own.
  std::unique_ptr<RequestBufferArea> scratch_;
};

}  // namespace volmar
