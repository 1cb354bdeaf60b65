/*
 * Keeps a range of log row numbers and no copies of the rows. Refresh moves the range and
 * announces the change to the view; data, RowAt and Text fetch rows from the log by number when
 * asked. A row the log has since let go gives an empty cell, or is left out of the text, while the
 * row count holds still until the next refresh.
 */
#include "console/line_monitor/line_monitor_model.h"

#include <QApplication>
#include <QBrush>

namespace volmar {

LineMonitorModel::LineMonitorModel(const LineLog& log, QObject* parent)
    : QAbstractTableModel(parent), log_(log), first_(log.end()), end_(log.end()) {}

void LineMonitorModel::Refresh() {
  const uint64_t end = log_.end();
  // With end at 25,000 the range starts at 5,000; with end at 300 the inner min gives 0 instead of
  // wrapping below zero. The log's own first row can push the start higher.
  const uint64_t first = std::max(log_.first(), end - std::min<uint64_t>(end, kShownRows));
  if (first == first_ && end == end_) return;
  // A log that already held rows at construction can also lead here, since both numbers start at
  // its end.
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
    // Counted after the removal: with rows 0 to 19,999 shown and 50 new ones, 50 go from the top,
    // 19,950 stay, and the new ones take places 19,950 to 19,999.
    const int shown = static_cast<int>(end_ - first_);
    beginInsertRows({}, shown, shown + static_cast<int>(end - end_) - 1);
    end_ = end;
    endInsertRows();
  }
}

uint64_t LineMonitorModel::dropped() const {
  // The log's own count, and the rows it still holds beyond those shown.
  return log_.dropped() + (first_ - std::min(first_, log_.first()));
}

std::optional<LineRow> LineMonitorModel::RowAt(int index) const {
  return log_.Row(first_ + static_cast<uint64_t>(index));
}

QString LineMonitorModel::Text() {
  QString text = LineRowText::SavedHeader() + '\n';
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
    case Qt::ForegroundRole: {
      // Auxiliary traffic in a colour of its own that the style chooses.
      const bool aux = row->kind == LineRowKind::AuxOut || row->kind == LineRowKind::AuxIn;
      if (aux) return QApplication::palette().brush(QPalette::Link);
      return {};
    }
    default:
      return {};
  }
}

QVariant LineMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return LineRowText::Header(static_cast<LineColumn>(section));
}

}  // namespace volmar
