// Which rows of the line monitor's table the view shows: by address,
// command, verdict, direction and a text found in the row's cells. A filter
// with nothing set shows every row. It keeps the table's numbers of the rows
// that pass, in order, and follows the table as rows come at its end and go
// from its top, judging only the rows that came.
#pragma once

#include <QAbstractProxyModel>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "console/line_monitor/line_monitor_model.h"
#include "console/line_monitor/line_row_text.h"

namespace volmar {

enum class VerdictChoice { Any, Problems, Accepted, Rejected, Unanswered };
enum class DirectionChoice { Any, Out, In, Aux, Device };

struct LineFilterSettings {
  // An exchange's address and command; rows outside an exchange have none.
  std::optional<uint8_t> address;
  std::optional<uint8_t> command;
  VerdictChoice verdict = VerdictChoice::Any;
  DirectionChoice direction = DirectionChoice::Any;
  // Found, whatever its case, in the row's command, bytes, verdict or
  // records as shown.
  QString text;
};

class LineFilter final : public QAbstractProxyModel {
  Q_OBJECT

 public:
  explicit LineFilter(LineMonitorModel& model, QObject* parent = nullptr);

  void Set(const LineFilterSettings& settings);
  const LineFilterSettings& settings() const { return settings_; }
  // Whether `row` passes the settings.
  bool Accepts(const LineRow& row) const;

  QModelIndex mapToSource(const QModelIndex& proxy) const override;
  QModelIndex mapFromSource(const QModelIndex& source) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // The table's own: its columns stay named when no row passes.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  bool FoundInCells(const LineRow& row) const;
  bool Passes(int source_row) const;
  // Judges the table's rows first..last and appends those that pass.
  void Take(int first, int last);
  void TakeAll();
  void SourceRowsInserted(int first, int last);
  void SourceRowsRemoved(int first, int last);

  LineMonitorModel& model_;
  LineFilterSettings settings_;
  // The table's rows that pass, in order.
  std::vector<int> rows_;
  mutable LineRowText text_;
  // Whether the text is in a command's cell, by its code, and in a verdict's
  // cell, by what it depends on: a line repeats both in row after row.
  mutable std::array<std::optional<bool>, 256> in_command_;
  mutable std::array<std::optional<bool>, 8 * 8 * 16> in_verdict_;
};

}  // namespace volmar
