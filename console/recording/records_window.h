// The "Records" window: the records of the procedure runs, newest at the
// top, filtered by unit, address, procedure, outcome, station and time, and
// exported as CSV. Its unit label field is where a barcode scanner (which
// types like a keyboard and ends with Enter) sets the label of the units
// tested next.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "console/recording/records_model.h"
#include "records/record_store.h"
#include "records/sqlite_store.h"
#include "records/yield_figures.h"
#include "records/yield_page.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFileDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace volmar {

class WindowRecording;
class YieldView;

class RecordsWindow final : public QWidget {
  Q_OBJECT

 public:
  // Records read for the CSV file at a time.
  static constexpr size_t kExportPageRows = 1000;

  explicit RecordsWindow(WindowRecording& recording, QWidget* parent = nullptr);
  ~RecordsWindow() override;

  RecordsModel& model() { return model_; }
  // The filter the fields spell.
  records::RecordFilter Filter() const;
  // Shows the records the fields' filter wants, from the newest.
  void ApplyFilter();
  // The yield figures of the fields' filter: unit, station, times and a
  // single procedure (a plan's runs are of their plans' names).
  records::YieldFilter YieldFilterOf() const;
  // Shows the yield of the fields' filter in the Yield tab. The figures'
  // queries run on a thread of their own, with a connection of their own;
  // the tab says so meanwhile, and a filter changed meanwhile is read next.
  void ShowYield();
  // Whether the figures are being read.
  bool yield_reading() const { return yield_reading_; }
  // Lists the units that bar `bar` of failure Pareto `pareto` (by step,
  // then by measurement, of those with bars) failed on: the oldest
  // kListedAttempts of its attempts, read on the window's thread.
  void ListFailingUnits(int pareto, int bar);
  static constexpr size_t kListedAttempts = 500;
  // Writes every record the filter wants to `path` as CSV. False, with the
  // reason shown in the window, when it cannot.
  bool ExportCsv(const QString& path);

  QLineEdit* unit_label = nullptr;
  QLabel* unit_in_force = nullptr;
  QLineEdit* unit = nullptr;
  QLineEdit* address = nullptr;
  QComboBox* procedure = nullptr;
  QComboBox* outcome = nullptr;
  QLineEdit* station = nullptr;
  QCheckBox* since_on = nullptr;
  QDateTimeEdit* since = nullptr;
  QCheckBox* until_on = nullptr;
  QDateTimeEdit* until = nullptr;
  QTabWidget* tabs = nullptr;
  QTableView* view = nullptr;
  YieldView* yield = nullptr;
  QPushButton* export_csv = nullptr;
  QLabel* counts = nullptr;
  QLabel* result = nullptr;
  // The file dialog of "Export CSV…" while it is open.
  QPointer<QFileDialog> export_dialog;

  // Opens the record shown at `row` whole, in a window of its own.
  QWidget* ShowRecord(int row);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildFilters(QGridLayout* grid);
  void TakeUnitLabel();
  void ShowUnitInForce();
  void ShowCounts();
  void ChooseFileAndExport();
  void TakeYield(const std::shared_ptr<records::YieldPage>& page, const QString& problem,
                 const records::YieldFilter& filter);
  records::RecordStore* Store();

  WindowRecording& recording_;
  // The station's file opened for reading, on first use; why it could not be.
  std::unique_ptr<records::SqliteStore> reading_;
  QString reading_problem_;
  RecordsModel model_;
  // Records were added while the window was hidden: read again when shown.
  bool stale_ = true;
  // The yield shown is not of the filter or the records as they are now.
  bool yield_stale_ = true;
  // The figures are being read; and a newer filter waits for them.
  bool yield_reading_ = false;
  bool yield_again_ = false;
  // What the Paretos' bars shown stand for, and the filter they are of
  // (the fields may have changed since).
  std::vector<std::vector<records::FailureCount>> pareto_bars_;
  records::YieldFilter shown_filter_;
  // Why the last scan was not taken; empty when it was.
  QString refusal_;
};

}  // namespace volmar
