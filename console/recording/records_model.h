// The Records window's table: the records a filter wants, newest at the top,
// read from the store a page at a time as the view scrolls down to them, so
// that a database of a million records opens at once and only what was
// shown stays in memory.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <string>
#include <vector>

#include "console/recording/record_pager.h"
#include "records/record.h"
#include "records/record_store.h"

namespace volmar {

enum class RecordColumn : int {
  Started,
  Unit,
  Address,
  Procedure,
  Outcome,
  Duration,
  Version,
  Station,
  Slot,
  Login,
  Port,
  Baud,
  File,
  Messages,
};
inline constexpr int kRecordColumnsShown = 14;

class RecordsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Records read from the store at a time.
  static constexpr size_t kPageRows = 200;

  explicit RecordsModel(QObject* parent = nullptr);
  ~RecordsModel() override;

  // Shows the records of `store` that `filter` wants, from the newest;
  // nothing without a store. The record named `running` is the run under
  // way: shown as running while the store holds it as interrupted.
  void Show(records::RecordStore* store, const records::RecordFilter& filter,
            std::string running = {});
  // The same again from the newest: records were added.
  void Reload();
  const records::Record& RecordAt(int row) const { return rows_.at(static_cast<size_t>(row)); }
  // The record shown at `row` is the run under way.
  bool RunningAt(int row) const;
  // Every record the filter wants is shown.
  bool complete() const { return !pager_ || pager_->done(); }
  // Why the store could not be read; empty when it could.
  const QString& problem() const { return problem_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 signals:
  // Rows were added, or the records shown changed.
  void Fetched();

 private:
  // Reads the next page into rows_; the caller tells the view.
  std::vector<records::Record> NextPage();

  records::RecordStore* store_ = nullptr;
  records::RecordFilter filter_;
  std::string running_;
  std::unique_ptr<RecordPager> pager_;
  std::vector<records::Record> rows_;
  QString problem_;
};

// The text of `column` for `record`, as the table shows it; `running` when
// it is the run under way.
QString RecordCellText(const records::Record& record, RecordColumn column, bool running);
// Every field of `record`, one a line with its name, and every message box
// text it noted, whole.
QString RecordWholeText(const records::Record& record, bool running);

}  // namespace volmar
