// The line monitor's table: the newest rows of the line's log, at most
// kShownRows of them. The view learns of new rows only when Refresh is
// called (the window does so at most ten times a second), in one batch.
// While paused the table keeps the rows it shows and takes no new ones; the
// log goes on recording, and a Refresh after the pause takes them all.
#pragma once

#include <QAbstractTableModel>

#include "console/line_monitor/line_row_text.h"
#include "link/monitor/line_log.h"

namespace volmar {

// How a row stands out: its colour and icon, beside the word of its verdict.
enum class RowMark {
  None,
  Rejected,    // a reply read but not taken: no start byte, too short, bad CRC
  Unanswered,  // an attempt that read nothing
  DeviceGone,  // the device behind a com port went, or is back but held
  DeviceBack,
  Aux,  // the auxiliary port's traffic
};
RowMark MarkOf(const LineRow& row);

class LineMonitorModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr size_t kShownRows = 20'000;

  // `log` must hold more than `shown_rows` rows: the rows beyond them keep
  // what the view shows readable until its next refresh.
  explicit LineMonitorModel(const LineLog& log, size_t shown_rows = kShownRows,
                            QObject* parent = nullptr);

  // Takes the rows the log gained, and lets go of those it dropped or that
  // fell out of the newest shown, in one batch. While paused it only
  // lets go of the rows the log dropped.
  void Refresh();
  void set_paused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // Rows the line carried since the start or the last Clear that are not
  // shown and will not be: let go for the bound.
  uint64_t dropped() const;
  // Rows the log took since the pause, shown when it ends.
  uint64_t waiting() const { return log_.end() - end_; }
  // The row shown at `index`, or nothing when the log let go of it since.
  std::optional<LineRow> RowAt(int index) const;
  // Every row of the table, as a saved file holds them: the origin's date
  // and time, the columns' names, then one line each.
  QString Text();
  // The log's numbers of the rows shown: first_shown()..end_shown()-1.
  uint64_t first_shown() const { return first_; }
  uint64_t end_shown() const { return end_; }
  const LineLog& log() const { return log_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const LineLog& log_;
  const size_t shown_rows_;
  // The rows shown are the log's rows first_..end_-1.
  uint64_t first_ = 0;
  uint64_t end_ = 0;
  bool paused_ = false;
  // Formatting keeps a scratch area; the model's reading functions are const.
  mutable LineRowText text_;
};

}  // namespace volmar
