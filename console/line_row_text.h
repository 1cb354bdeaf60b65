// What the line monitor shows of a row, cell by cell, and the line a row
// becomes in a saved file. One place for both, so the file holds what the
// operator saw.
#pragma once

#include <QString>
#include <memory>

#include "link/monitor/line_log.h"
#include "link/protocol/frame_codec.h"

namespace volmar {

enum class LineColumn { Time, Direction, Address, Command, Attempt, Bytes, Verdict, Records };
inline constexpr int kLineColumns = 8;

class LineRowText {
 public:
  LineRowText();
  ~LineRowText();

  static QString Header(LineColumn column);
  QString Cell(const LineRow& row, LineColumn column);
  // The cells of the row separated by tabs, on one line.
  QString Line(const LineRow& row);

 private:
  // The motor byte and the records of an accepted reply, in words.
  QString ReplyInWords(const LineRow& row);

  // Where a reply is unpacked and decoded again, apart from the link's own.
  std::unique_ptr<RequestBufferArea> scratch_;
};

}  // namespace volmar
