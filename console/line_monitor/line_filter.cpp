#include "console/line_monitor/line_filter.h"

#include <algorithm>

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
    : QAbstractProxyModel(parent), model_(model) {
  QAbstractProxyModel::setSourceModel(&model_);
  connect(&model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { SourceRowsInserted(first, last); });
  connect(&model_, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int first, int last) { SourceRowsRemoved(first, last); });
  connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    TakeAll();
    endResetModel();
  });
  connect(&model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            const QModelIndex first = mapFromSource(from);
            const QModelIndex last = mapFromSource(to);
            if (first.isValid() && last.isValid()) emit dataChanged(first, last, roles);
          });
  TakeAll();
}

void LineFilter::Set(const LineFilterSettings& settings) {
  beginResetModel();
  settings_ = settings;
  in_command_.fill(std::nullopt);
  in_verdict_.fill(std::nullopt);
  TakeAll();
  endResetModel();
}

bool LineFilter::Accepts(const LineRow& row) const {
  if (settings_.address && (!OfExchange(row) || row.address != *settings_.address)) return false;
  if (settings_.command && (!OfExchange(row) || row.command != *settings_.command)) return false;
  if (!VerdictPasses(settings_.verdict, row)) return false;
  if (!DirectionPasses(settings_.direction, row.kind)) return false;
  return settings_.text.isEmpty() || FoundInCells(row);
}

bool LineFilter::FoundInCells(const LineRow& row) const {
  const auto found = [&](LineColumn column) {
    return text_.Cell(row, column).contains(settings_.text, Qt::CaseInsensitive);
  };
  const auto remembered = [&](std::optional<bool>& known, LineColumn column) {
    if (!known) known = found(column);
    return *known;
  };
  if (remembered(in_command_[row.command], LineColumn::Command)) return true;
  // The verdict's cell says no more than the row's kind, its verdict and the
  // status in a reply's flags.
  const bool with_status = row.kind == LineRowKind::Reply &&
                           row.verdict == ReplyVerdict::Accepted && row.bytes.size() > 3;
  const uint8_t status = with_status ? (row.bytes[3] & kStatusMask) : 0;
  const size_t verdict_key =
      (static_cast<size_t>(row.kind) * 8 + static_cast<size_t>(row.verdict)) * 16 + status;
  if (verdict_key < in_verdict_.size()) {
    if (remembered(in_verdict_[verdict_key], LineColumn::Verdict)) return true;
  } else if (found(LineColumn::Verdict)) {
    return true;
  }
  return found(LineColumn::Bytes) || found(LineColumn::Records);
}

bool LineFilter::Passes(int source_row) const {
  // A row the log let go of since shows until the next refresh takes it away.
  const std::optional<LineRow> row = model_.RowAt(source_row);
  return !row || Accepts(*row);
}

void LineFilter::Take(int first, int last) {
  for (int row = first; row <= last; ++row)
    if (Passes(row)) rows_.push_back(row);
}

void LineFilter::TakeAll() {
  rows_.clear();
  Take(0, model_.rowCount() - 1);
}

void LineFilter::SourceRowsInserted(int first, int last) {
  // The table grows at its end only.
  std::vector<int> passed;
  for (int row = first; row <= last; ++row)
    if (Passes(row)) passed.push_back(row);
  if (passed.empty()) return;
  const int at = static_cast<int>(rows_.size());
  beginInsertRows({}, at, at + static_cast<int>(passed.size()) - 1);
  rows_.insert(rows_.end(), passed.begin(), passed.end());
  endInsertRows();
}

void LineFilter::SourceRowsRemoved(int first, int last) {
  // The table lets rows go from its top only.
  const int removed = last - first + 1;
  const auto from = std::lower_bound(rows_.begin(), rows_.end(), first);
  const auto to = std::lower_bound(rows_.begin(), rows_.end(), last + 1);
  if (from != to) {
    beginRemoveRows({}, static_cast<int>(from - rows_.begin()),
                    static_cast<int>(to - rows_.begin()) - 1);
    const auto after = rows_.erase(from, to);
    for (auto it = after; it != rows_.end(); ++it) *it -= removed;
    endRemoveRows();
    return;
  }
  for (auto it = to; it != rows_.end(); ++it) *it -= removed;
}

QModelIndex LineFilter::mapToSource(const QModelIndex& proxy) const {
  if (!proxy.isValid() || proxy.row() >= static_cast<int>(rows_.size())) return {};
  return model_.index(rows_[static_cast<size_t>(proxy.row())], proxy.column());
}

QModelIndex LineFilter::mapFromSource(const QModelIndex& source) const {
  if (!source.isValid()) return {};
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), source.row());
  if (it == rows_.end() || *it != source.row()) return {};
  return createIndex(static_cast<int>(it - rows_.begin()), source.column());
}

QModelIndex LineFilter::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
    return {};
  return createIndex(row, column);
}

QModelIndex LineFilter::parent(const QModelIndex& /*child*/) const {
  return {};
}

int LineFilter::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LineFilter::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : model_.columnCount();
}

QVariant LineFilter::headerData(int section, Qt::Orientation orientation, int role) const {
  return model_.headerData(section, orientation, role);
}

}  // namespace volmar
