#include "console/line_monitor/line_monitor_model.h"

#include <QApplication>
#include <QPalette>
#include <optional>

#include "console/row_marks.h"

namespace volmar {
namespace {

// Rows of the line that are no trouble have no mood.
std::optional<RowMood> MoodOf(RowMark mark) {
  switch (mark) {
    case RowMark::Rejected:
    case RowMark::DeviceGone:
      return RowMood::Bad;
    case RowMark::Unanswered:
      return RowMood::Doubtful;
    case RowMark::DeviceBack:
      return RowMood::Good;
    case RowMark::None:
    case RowMark::Aux:
      break;
  }
  return std::nullopt;
}

}  // namespace

RowMark MarkOf(const LineRow& row) {
  switch (row.kind) {
    case LineRowKind::Reply:
      if (row.verdict == ReplyVerdict::Accepted) return RowMark::None;
      return row.verdict == ReplyVerdict::NoReply ? RowMark::Unanswered : RowMark::Rejected;
    case LineRowKind::DeviceGone:
    case LineRowKind::DeviceHeld:
      return RowMark::DeviceGone;
    case LineRowKind::DeviceBack:
      return RowMark::DeviceBack;
    case LineRowKind::AuxOut:
    case LineRowKind::AuxIn:
      return RowMark::Aux;
    case LineRowKind::Request:
    case LineRowKind::LeftOver:
      break;
  }
  return RowMark::None;
}

LineMonitorModel::LineMonitorModel(const LineLog& log, size_t shown_rows, QObject* parent)
    : QAbstractTableModel(parent),
      log_(log),
      shown_rows_(shown_rows),
      first_(log.end()),
      end_(log.end()) {}

void LineMonitorModel::Refresh() {
  const uint64_t end = paused_ ? std::max(end_, log_.first()) : log_.end();
  const uint64_t first = paused_
                             ? std::max(first_, log_.first())
                             : std::max(log_.first(), end - std::min<uint64_t>(end, shown_rows_));
  if (first == first_ && end == end_) return;
  if (first > end_ || first < first_) {
    // Nothing shown stays (many rows at once, or a Clear): start over.
    beginResetModel();
    first_ = first;
    end_ = end;
    endResetModel();
    return;
  }
  if (first > first_) {
    beginRemoveRows({}, 0, static_cast<int>(first - first_) - 1);
    first_ = first;
    endRemoveRows();
  }
  if (end > end_) {
    const int shown = static_cast<int>(end_ - first_);
    beginInsertRows({}, shown, shown + static_cast<int>(end - end_) - 1);
    end_ = end;
    endInsertRows();
  }
}

uint64_t LineMonitorModel::dropped() const {
  // The log's own count, and the rows it still holds ahead of those shown.
  return log_.dropped() + (first_ - std::min(first_, log_.first()));
}

std::optional<LineRow> LineMonitorModel::RowAt(int index) const {
  return log_.Row(first_ + static_cast<uint64_t>(index));
}

QString LineMonitorModel::Text() {
  QString text = LineRowText::SavedFirstLine(log_.origin_epoch_us().value_or(EpochNowUs())) + '\n' +
                 LineRowText::SavedHeader() + '\n';
  for (uint64_t number = first_; number < end_; ++number) {
    if (const std::optional<LineRow> row = log_.Row(number)) text += text_.Line(*row) + '\n';
  }
  return text;
}

int LineMonitorModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(end_ - first_);
}

int LineMonitorModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kLineColumns;
}

QVariant LineMonitorModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const std::optional<LineRow> row = RowAt(index.row());
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole:
      return text_.Cell(*row, static_cast<LineColumn>(index.column()));
    case Qt::ForegroundRole:
      // Auxiliary traffic in a colour of its own that the style chooses.
      if (MarkOf(*row) == RowMark::Aux) return QApplication::palette().brush(QPalette::Link);
      return {};
    case Qt::BackgroundRole:
      if (const std::optional<RowMood> mood = MoodOf(MarkOf(*row))) return MoodTint(*mood);
      return {};
    case Qt::DecorationRole:
      if (index.column() != static_cast<int>(LineColumn::Verdict)) return {};
      if (const std::optional<RowMood> mood = MoodOf(MarkOf(*row))) return MoodIcon(*mood);
      return {};
    default:
      return {};
  }
}

QVariant LineMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return LineRowText::Header(static_cast<LineColumn>(section));
}

}  // namespace volmar
