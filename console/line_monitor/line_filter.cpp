#include "console/line_monitor/line_filter.h"

namespace volmar {
namespace {

bool OfExchange(const LineRow& row) {
  return row.kind == LineRowKind::Request || row.kind == LineRowKind::Reply;
}

bool VerdictPasses(VerdictChoice choice, const LineRow& row) {
  const RowMark mark = MarkOf(row);
  switch (choice) {
    case VerdictChoice::Any:
      return true;
    case VerdictChoice::Problems:
      return mark == RowMark::Rejected || mark == RowMark::Unanswered ||
             mark == RowMark::DeviceGone || mark == RowMark::DeviceBack;
    case VerdictChoice::Accepted:
      return row.kind == LineRowKind::Reply && row.verdict == ReplyVerdict::Accepted;
    case VerdictChoice::Rejected:
      return mark == RowMark::Rejected;
    case VerdictChoice::Unanswered:
      return mark == RowMark::Unanswered;
  }
  return true;
}

bool DirectionPasses(DirectionChoice choice, LineRowKind kind) {
  switch (choice) {
    case DirectionChoice::Any:
      return true;
    case DirectionChoice::Out:
      return kind == LineRowKind::Request;
    case DirectionChoice::In:
      return kind == LineRowKind::Reply || kind == LineRowKind::LeftOver;
    case DirectionChoice::Aux:
      return kind == LineRowKind::AuxOut || kind == LineRowKind::AuxIn;
    case DirectionChoice::Device:
      return IsDeviceRow(kind);
  }
  return true;
}

}  // namespace

LineFilter::LineFilter(LineMonitorModel& model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(&model_);
}

void LineFilter::Set(const LineFilterSettings& settings) {
  settings_ = settings;
  invalidateRowsFilter();
}

bool LineFilter::Accepts(const LineRow& row) const {
  if (settings_.address && (!OfExchange(row) || row.address != *settings_.address)) return false;
  if (settings_.command && (!OfExchange(row) || row.command != *settings_.command)) return false;
  if (!VerdictPasses(settings_.verdict, row)) return false;
  if (!DirectionPasses(settings_.direction, row.kind)) return false;
  return settings_.text.isEmpty() || FoundInCells(row);
}

bool LineFilter::FoundInCells(const LineRow& row) const {
  for (LineColumn column :
       {LineColumn::Command, LineColumn::Verdict, LineColumn::Bytes, LineColumn::Records}) {
    if (text_.Cell(row, column).contains(settings_.text, Qt::CaseInsensitive)) return true;
  }
  return false;
}

bool LineFilter::filterAcceptsRow(int source_row, const QModelIndex& /*source_parent*/) const {
  // A row the log let go of since shows until the next refresh takes it away.
  const std::optional<LineRow> row = model_.RowAt(source_row);
  return !row || Accepts(*row);
}

}  // namespace volmar
