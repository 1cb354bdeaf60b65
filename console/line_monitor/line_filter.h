// Which rows of the line monitor's table the view shows: by address,
// command, verdict, direction and a text found in the row's cells. A filter
// with nothing set shows every row.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <optional>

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

class LineFilter final : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit LineFilter(LineMonitorModel& model, QObject* parent = nullptr);

  void Set(const LineFilterSettings& settings);
  const LineFilterSettings& settings() const { return settings_; }
  // Whether `row` passes the settings.
  bool Accepts(const LineRow& row) const;

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  bool FoundInCells(const LineRow& row) const;

  LineMonitorModel& model_;
  LineFilterSettings settings_;
  mutable LineRowText text_;
};

}  // namespace volmar
