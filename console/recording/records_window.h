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

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFileDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace volmar {

class WindowRecording;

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
  QTableView* view = nullptr;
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
  records::RecordStore* Store();

  WindowRecording& recording_;
  // The station's file opened for reading, on first use; why it could not be.
  std::unique_ptr<records::SqliteStore> reading_;
  QString reading_problem_;
  RecordsModel model_;
  // Records were added while the window was hidden: read again when shown.
  bool stale_ = true;
  // Why the last scan was not taken; empty when it was.
  QString refusal_;
};

}  // namespace volmar
