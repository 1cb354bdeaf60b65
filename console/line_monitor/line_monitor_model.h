// The line monitor's table: the newest rows of the line's log, at most
// kShownRows of them. The view learns of new rows only when Refresh is
// called (the window does so at most ten times a second), in one batch.
#pragma once

#include <QAbstractTableModel>
#include <QPalette>

#include "console/line_monitor/line_row_text.h"
#include "link/monitor/line_log.h"

namespace volmar {

class LineMonitorModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr size_t kShownRows = 20'000;

  // `log` must hold more than kShownRows rows: the rows beyond them keep
  // what the view shows readable until its next refresh.
  explicit LineMonitorModel(const LineLog& log, QObject* parent = nullptr);

  // Takes the rows the log gained, and lets go of those it dropped or that
  // fell out of the newest kShownRows, in one batch.
  void Refresh();
  // Rows the line carried since the start or the last Clear that are not
  // shown: let go for the bound, or passed while paused.
  uint64_t dropped() const;
  // The row shown at `index`, or nothing when the log let go of it since.
  std::optional<LineRow> RowAt(int index) const;
  // Every row shown, as a saved file holds them: the columns' names, then
  // one line each.
  QString Text();
  // The log's numbers of the rows shown: first_shown()..end_shown()-1.
  uint64_t first_shown() const { return first_; }
  uint64_t end_shown() const { return end_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const LineLog& log_;
  // The rows shown are the log's rows first_..end_-1.
  uint64_t first_ = 0;
  uint64_t end_ = 0;
  // Formatting keeps a scratch area; the model's reading functions are const.
  mutable LineRowText text_;
};

}  // namespace volmar
