/*
 * Shows the stored records as a filtered list and as yield figures, exports them as CSV and takes
 * the unit label for the next tests. A change of a filter field or of a run leads to ApplyFilter,
 * which reloads the list at once and marks the yield stale. The yield is read only while its tab
 * is in front: ShowYield starts a pool thread with its own connection, and TakeYield receives the
 * result on the main thread. The list, the export and the failing units share one read-only
 * connection, opened on first need by Store.
 */
#include "console/recording/records_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iterator>

#include "console/documents_folder.h"
#include "console/recording/record_pager.h"
#include "console/recording/window_recording.h"
#include "console/recording/yield_texts.h"
#include "console/recording/yield_view.h"
#include "console/row_table_view.h"
#include "records/records_csv.h"
#include "records/yield_page.h"

namespace volmar {
namespace {

// A field's text, or nothing when it is empty.
std::optional<std::string> TextOrNone(const QLineEdit* field) {
  // Trimmed first, so a field that holds only spaces does not filter.
  const QString text = field->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

int64_t UtcMicroseconds(const QDateTimeEdit* edit) {
  // The edit holds local time, but milliseconds since the epoch count from UTC, so no offset is
  // added. The records count microseconds, hence the factor: 1500 ms becomes 1500000.
  return edit->dateTime().toMSecsSinceEpoch() * 1000;
}

QString RefusalText(records::UnitLabelFault fault, const QString& scanned) {
  const QString shown = QString::fromStdString(records::ShownText(scanned.toStdString()));
  switch (fault) {
    case records::UnitLabelFault::NotUtf8:
      return RecordsWindow::tr(
                 "Not taken: %1 is not UTF-8 text (the bytes shown as \\xNN). No unit label is "
                 "in force.")
          .arg(shown);
    case records::UnitLabelFault::ControlCharacter:
      return RecordsWindow::tr(
                 "Not taken: %1 holds a control character (shown as \\xNN). No unit label is in "
                 "force.")
          .arg(shown);
  }
  return {};
}

}  // namespace

RecordsWindow::RecordsWindow(WindowRecording& recording, QWidget* parent)
    : QWidget(parent, Qt::Window), recording_(recording) {
  setObjectName(QStringLiteral("Records"));
  setWindowTitle(tr("Records"));

  unit_label = new QLineEdit(this);
  unit_label->setObjectName(QStringLiteral("unit_label"));
  unit_label->setPlaceholderText(tr("Scan or type, then Enter"));
  unit_in_force = new QLabel(this);
  auto* label_row = new QHBoxLayout;
  label_row->addWidget(new QLabel(tr("Unit label for the next tests:"), this));
  label_row->addWidget(unit_label, 1);
  label_row->addWidget(unit_in_force, 1);

  auto* filters = new QGridLayout;
  // Runs before the tabs exist, so building the filters must not set off ApplyFilter, which reads
  // them.
  BuildFilters(filters);

  view = NewRowTableView(&model_, {20, 14, 8, 12, 11, 13, 16, 12, 10, 14, 7, 20, 40}, this);

  export_csv = new QPushButton(tr("Export CSV…"), this);
  counts = new QLabel(this);
  result = new QLabel(this);
  result->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(export_csv);
  buttons->addWidget(counts, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(label_row);
  layout->addLayout(filters);
  // The list and the yield share the filter above them.
  yield = new YieldView(this);
  tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("records_tabs"));
  tabs->addTab(view, tr("List"));
  tabs->addTab(yield, tr("Yield"));
  layout->addWidget(tabs, 1);
  layout->addLayout(buttons);
  layout->addWidget(result);
  const int digit = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  resize(150 * digit, 30 * view->verticalHeader()->defaultSectionSize());

  connect(unit_label, &QLineEdit::returnPressed, this, &RecordsWindow::TakeUnitLabel);
  connect(&recording_, &WindowRecording::StatusChanged, this, &RecordsWindow::ShowUnitInForce);
  // A run started or ended: its row shows it running, then its outcome.
  const auto run_changed = [this] {
    // A hidden window does not query the store for each run; showEvent catches up once, however
    // many runs went by.
    if (!isVisible()) {
      stale_ = true;
      return;
    }
    // Not within the procedure or the handler that ran it: from the loop
    // that comes next (the procedure's own box, or the window's), and from
    // the database as it is then, which may have become usable with this
    // run.
    QTimer::singleShot(0, this, &RecordsWindow::ApplyFilter);
  };
  connect(&recording_, &WindowRecording::Started, this, run_changed);
  connect(&recording_, &WindowRecording::Recorded, this, run_changed);
  connect(&model_, &RecordsModel::Fetched, this, &RecordsWindow::ShowCounts);
  connect(export_csv, &QPushButton::clicked, this, &RecordsWindow::ChooseFileAndExport);
  connect(view, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { ShowRecord(index.row()); });
  connect(tabs, &QTabWidget::currentChanged, this, [this] {
    // Going back and forth between the tabs does not repeat the queries unless ApplyFilter ran in
    // between.
    if (tabs->currentWidget() == yield && yield_stale_) ShowYield();
  });
  connect(yield, &YieldView::ParetoBarClicked, this, &RecordsWindow::ListFailingUnits);
  ShowUnitInForce();
  unit_label->setFocus();
}

RecordsWindow::~RecordsWindow() = default;

void RecordsWindow::BuildFilters(QGridLayout* grid) {
  unit = new QLineEdit(this);
  address = new QLineEdit(this);
  // The range is that of a uint8_t, the type to which Filter casts the number.
  address->setValidator(new QIntValidator(0, 255, address));
  address->setMaximumWidth(address->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
  procedure = new QComboBox(this);
  // The "all" entry takes index 0 and the names follow in the order of records::Procedures().
  // Filter turns an index back into a name by that order, so sorting the box or adding another
  // entry at the top would select the wrong procedure. The outcome box works the same way.
  procedure->addItem(tr("all"));
  for (const char* name : records::Procedures()) procedure->addItem(QString::fromLatin1(name));
  outcome = new QComboBox(this);
  outcome->addItem(tr("all"));
  for (const records::RecordOutcome value : records::RecordOutcomes())
    outcome->addItem(QString::fromLatin1(records::RecordOutcomeName(value)));
  station = new QLineEdit(this);
  since_on = new QCheckBox(tr("Since"), this);
  // The times start at midnight today and midnight tomorrow, taken when the window is built. The
  // until time itself is excluded, so ticking both boxes shows the whole of that day.
  since = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(0, 0)), this);
  until_on = new QCheckBox(tr("Until"), this);
  until = new QDateTimeEdit(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)), this);
  for (QDateTimeEdit* edit : {since, until}) {
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    edit->setCalendarPopup(true);
    edit->setEnabled(false);
  }

  grid->addWidget(new QLabel(tr("Unit"), this), 0, 0);
  grid->addWidget(unit, 0, 1);
  grid->addWidget(new QLabel(tr("Address"), this), 0, 2);
  grid->addWidget(address, 0, 3);
  grid->addWidget(new QLabel(tr("Procedure"), this), 0, 4);
  grid->addWidget(procedure, 0, 5);
  grid->addWidget(new QLabel(tr("Outcome"), this), 0, 6);
  grid->addWidget(outcome, 0, 7);
  grid->addWidget(new QLabel(tr("Station"), this), 1, 0);
  grid->addWidget(station, 1, 1);
  grid->addWidget(since_on, 1, 2);
  grid->addWidget(since, 1, 3, 1, 2);
  grid->addWidget(until_on, 1, 5);
  grid->addWidget(until, 1, 6, 1, 2);

  // Connected to the end of editing and not to each change of the text, so the store is not
  // queried at every keystroke.
  for (QLineEdit* field : {unit, address, station})
    connect(field, &QLineEdit::editingFinished, this, &RecordsWindow::ApplyFilter);
  // Connected only after the boxes are filled: the first addItem moves the current index from -1
  // to 0, which would call ApplyFilter before the constructor has made the tabs.
  for (QComboBox* box : {procedure, outcome})
    connect(box, &QComboBox::currentIndexChanged, this, &RecordsWindow::ApplyFilter);
  const std::pair<QCheckBox*, QDateTimeEdit*> times[] = {{since_on, since}, {until_on, until}};
  for (const auto& [on, edit] : times) {
    connect(on, &QCheckBox::toggled, edit, &QWidget::setEnabled);
    connect(on, &QCheckBox::toggled, this, &RecordsWindow::ApplyFilter);
    connect(edit, &QDateTimeEdit::editingFinished, this, &RecordsWindow::ApplyFilter);
  }
}

records::RecordFilter RecordsWindow::Filter() const {
  records::RecordFilter filter;
  filter.unit = TextOrNone(unit);
  filter.station = TextOrNone(station);
  // The text is tested and not the number, because 0 is an address one can ask for, while an empty
  // field asks for none.
  if (!address->text().isEmpty()) filter.address = static_cast<uint8_t>(address->text().toInt());
  const auto item = [](const QComboBox* box) {
    // Box index 1 is element 0 of the list. The callers test for an index above 0 first; "all"
    // would give -1, which as a size_t is far out of range.
    return static_cast<size_t>(box->currentIndex() - 1);
  };
  if (procedure->currentIndex() > 0) filter.procedure = records::Procedures()[item(procedure)];
  if (outcome->currentIndex() > 0) filter.outcome = records::RecordOutcomes()[item(outcome)];
  if (since_on->isChecked()) filter.since_us = UtcMicroseconds(since);
  if (until_on->isChecked()) filter.until_us = UtcMicroseconds(until);
  return filter;
}

// Opens the connection on first need and keeps it; the window owns it and callers only borrow the
// pointer. When opening fails the result is null, reading_problem_ says why, and the next call
// tries again, so a database that appears later is picked up.
records::RecordStore* RecordsWindow::Store() {
  if (reading_) return reading_.get();
  // The window only reads: a read-only connection of its own, which reads a
  // file the runs cannot be recorded in too (a folder that cannot be written).
  try {
    reading_ = std::make_unique<records::SqliteStore>(recording_.DatabasePath(),
                                                      records::SqliteStore::Access::Read);
    reading_problem_.clear();
  } catch (const records::RecordStoreError& error) {
    reading_problem_ = QString::fromUtf8(error.what());
  }
  return reading_.get();
}

// Without a store the model is still shown, empty; its Fetched signal then makes ShowCounts give
// the reason.
void RecordsWindow::ApplyFilter() {
  stale_ = false;
  // The run under way as the window's own recording knows it now.
  model_.Show(Store(), Filter(), recording_.running());
  // The yield's queries run when it is looked at.
  yield_stale_ = true;
  if (tabs->currentWidget() == yield) ShowYield();
}

records::YieldFilter RecordsWindow::YieldFilterOf() const {
  const records::RecordFilter list = Filter();
  records::YieldFilter filter;
  filter.unit = list.unit;
  filter.station = list.station;
  filter.since_us = list.since_us;
  filter.until_us = list.until_us;
  // A plan has no target here: choosing it leaves the yield unfiltered by procedure, and ShowYield
  // says so.
  if (list.procedure && *list.procedure != records::procedure::kPlan)
    filter.target = list.procedure;
  // Days and hours of the station's own clock.
  filter.utc_offset_s = QDateTime::currentDateTime().offsetFromUtc();
  return filter;
}

// Only one reading runs at a time. A call during a reading just sets yield_again_, and TakeYield
// then drops the late result and starts over with the filter as it is by then. Three changes
// during one reading therefore cost one more reading, not three.
void RecordsWindow::ShowYield() {
  yield_stale_ = false;
  if (yield_reading_) {
    yield_again_ = true;
    return;
  }
  yield_reading_ = true;
  yield->ShowProblem(tr("Reading the figures…"));
  // Filter, path and notes are taken here, on the window's thread, because the worker must not
  // touch the widgets they come from.
  const records::YieldFilter filter = YieldFilterOf();
  const std::string path = recording_.DatabasePath();
  // Becomes null when the window is destroyed, which can happen while the worker still reads.
  const QPointer<RecordsWindow> window(this);
  // A yield is of every outcome, address and plan: what the list's filter
  // asks beyond that is said, not silently left out.
  const records::RecordFilter list = Filter();
  // A chosen procedure with no target can only be the plan, since YieldFilterOf passes on the
  // others.
  const QString unapplied =
      list.address || list.outcome || (list.procedure && !filter.target)
          ? tr("The yield is of every address, outcome and plan: those filters of the list do "
               "not apply.")
          : QString();
  // The pool's threads are waited for when the program ends.
  QThreadPool::globalInstance()->start([window, filter, path, unapplied] {
    auto page = std::make_shared<records::YieldPage>();
    QString problem;
    try {
      // The worker opens a connection of its own instead of borrowing reading_, which the window
      // goes on using meanwhile.
      records::SqliteStore store(path, records::SqliteStore::Access::Read);
      records::YieldPageTexts texts = YieldTexts(filter);
      if (!unapplied.isEmpty()) texts.facts.push_back(unapplied.toStdString());
      // Each figure read at once, on a reading connection of its own.
      const records::StoreOpener beside = [&path]() -> std::unique_ptr<records::RecordStore> {
        return std::make_unique<records::SqliteStore>(path, records::SqliteStore::Access::Read);
      };
      *page = records::BuildYieldPage(store, filter, texts, YieldChartLocale(), beside);
    } catch (const std::exception& failure) {
      problem = QString::fromUtf8(failure.what());
    }
    // Posted to the application object and not to the window, which may be gone by now. The
    // pointer is tested on the main thread, where the window is also destroyed, so it cannot
    // vanish between the test and the call.
    QMetaObject::invokeMethod(
        qApp,
        [window, page, problem, filter] {
          if (window) window->TakeYield(page, problem, filter);
        },
        Qt::QueuedConnection);
  });
}

void RecordsWindow::TakeYield(const std::shared_ptr<records::YieldPage>& page,
                              const QString& problem, const records::YieldFilter& filter) {
  // Cleared before ShowYield is called below; otherwise that call would take a reading to be under
  // way, set yield_again_ and start nothing.
  yield_reading_ = false;
  if (yield_again_) {
    yield_again_ = false;
    ShowYield();
    return;
  }
  // Dropped before the problem is shown, so that a click cannot look up bars of an earlier page.
  pareto_bars_.clear();
  if (!problem.isEmpty()) {
    yield->ShowProblem(tr("The records cannot be read: %1").arg(problem));
    return;
  }
  pareto_bars_ = std::move(page->pareto_bars);
  // Kept together with the bars: a click on a bar must ask with the filter that drew it, even when
  // the fields have changed since.
  shown_filter_ = filter;
  yield->Show(page->page);
}

void RecordsWindow::ListFailingUnits(int pareto, int bar) {
  records::RecordStore* store = Store();
  // The numbers come from the chart and are tested against the bars now held, the negative ones
  // before the cast to size_t.
  if (store == nullptr || pareto < 0 || static_cast<size_t>(pareto) >= pareto_bars_.size()) return;
  const std::vector<records::FailureCount>& bars = pareto_bars_[static_cast<size_t>(pareto)];
  if (bar < 0 || static_cast<size_t>(bar) >= bars.size()) return;
  const records::FailureCount& cause = bars[static_cast<size_t>(bar)];
  std::vector<FailingUnitRow> rows;
  bool more = false;
  try {
    // One more than is listed tells that there are more.
    std::vector<records::FailedAttempt> attempts = records::FailedAttempts(
        *store, shown_filter_, cause.step, cause.measurement, kListedAttempts + 1);
    more = attempts.size() > kListedAttempts;
    // At most one entry is in excess, so removing the last leaves exactly kListedAttempts.
    if (more) attempts.pop_back();
    std::transform(
        attempts.begin(), attempts.end(), std::back_inserter(rows),
        [](const records::FailedAttempt& attempt) {
          // A run without a label is a unit of its own: its record names it.
          return FailingUnitRow{
              attempt.unit.empty() ? tr("(no label) %1").arg(QString::fromStdString(attempt.uuid))
                                   : QString::fromStdString(records::ShownText(attempt.unit)),
              QString::fromStdString(records::ShownText(attempt.station)),
              QLocale().toString(QDateTime::fromMSecsSinceEpoch(attempt.started_us / 1000),
                                 QLocale::ShortFormat)};
        });
  } catch (const std::exception& failure) {
    yield->ShowProblem(tr("The records cannot be read: %1").arg(QString::fromUtf8(failure.what())));
    return;
  }
  yield->ShowFailingUnits(
      static_cast<size_t>(pareto), QString::fromStdString(records::ShownText(cause.step)),
      QString::fromStdString(records::ShownText(cause.measurement)), rows, more);
}

void RecordsWindow::TakeUnitLabel() {
  const QString scanned = unit_label->text();
  const std::optional<records::UnitLabelFault> fault = recording_.SetUnit(scanned);
  // A refused scan stays in the field for the operator to see.
  refusal_ = fault ? RefusalText(*fault, scanned.trimmed()) : QString();
  // The field then shows the label as the recording holds it, which may differ from the text
  // typed.
  if (!fault) unit_label->setText(recording_.unit());
  // Called after refusal_ is settled, so it replaces whatever a StatusChanged signal showed in the
  // meantime.
  ShowUnitInForce();
  // The next scan replaces the label rather than adding to it.
  unit_label->selectAll();
}

void RecordsWindow::ShowUnitInForce() {
  // A refusal stays on show, through status changes too, until a label is accepted and
  // TakeUnitLabel clears it.
  if (!refusal_.isEmpty()) {
    unit_in_force->setText(refusal_);
    return;
  }
  unit_in_force->setText(recording_.unit().isEmpty()
                             ? tr("No unit label: records carry address and version.")
                             : tr("In force: %1").arg(recording_.unit()));
}

void RecordsWindow::ShowCounts() {
  // The file as the list last found it: opening it again here would wait
  // for a file another program holds a second time.
  if (!reading_) {
    // Why the runs are not recorded says the most, when they are not.
    counts->setText(!recording_.problem().isEmpty()
                        ? recording_.problem()
                        : tr("The records cannot be read: %1").arg(reading_problem_));
    return;
  }
  // Tested before the count, because a failed read drops the model's pager and complete() is then
  // true: a list cut short would otherwise be given as the whole.
  if (!model_.problem().isEmpty()) {
    counts->setText(tr("The records cannot be read: %1").arg(model_.problem()));
    return;
  }
  const int shown = model_.rowCount();
  counts->setText(model_.complete() ? tr("%n record(s)", nullptr, shown)
                                    : tr("%n record(s) shown, more below", nullptr, shown));
}

// Writes the records the filter wants, not just the rows loaded in the table, and reports the
// outcome in the result line as well as in the return value.
bool RecordsWindow::ExportCsv(const QString& path) {
  // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed export
  // leaves an existing file of that name as it was.
  QSaveFile file(path);
  size_t written = 0;
  QString error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (records::RecordStore* store = Store(); store == nullptr) {
    error = reading_problem_;
  } else if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
  } else {
    try {
      // A pager of its own starts from the newest record and leaves the table's position alone.
      RecordPager pager(*store, Filter());
      std::string text = records::RecordsCsvHeader();
      bool ok = file.write(text.data(), static_cast<qint64>(text.size())) ==
                static_cast<qint64>(text.size());
      // The header is already written, so a filter that matches nothing still gives a file with
      // the column names. The text is reused for each page, which keeps one page in memory and not
      // the whole export.
      while (ok && !pager.done()) {
        text.clear();
        for (const records::Record& record : pager.Next(kExportPageRows)) {
          text += records::RecordCsvLine(record);
          ++written;
        }
        ok = file.write(text.data(), static_cast<qint64>(text.size())) ==
             static_cast<qint64>(text.size());
      }
      // After a short write commit is not called and the temporary file is discarded. Commit can
      // fail as well, and only its success counts as exported.
      if (!ok || !file.commit()) error = file.errorString();
    } catch (const std::exception& failure) {
      error = QString::fromUtf8(failure.what());
    }
  }
  // Pairs with the setOverrideCursor above; the branches in between must not return early, or the
  // wait cursor would stay.
  QApplication::restoreOverrideCursor();
  result->setText(
      error.isEmpty()
          ? tr("%n record(s) exported to %1", nullptr, static_cast<int>(written)).arg(path)
          : tr("Not exported to %1: %2").arg(path, error));
  return error.isEmpty();
}

void RecordsWindow::ChooseFileAndExport() {
  // Opened without a loop of its own, as the line monitor's "Save as…".
  export_dialog = new QFileDialog(this, tr("Export CSV…"));
  export_dialog->setAttribute(Qt::WA_DeleteOnClose);
  export_dialog->setOption(QFileDialog::DontUseNativeDialog);
  export_dialog->setAcceptMode(QFileDialog::AcceptSave);
  export_dialog->setNameFilter(tr("CSV (*.csv)"));
  export_dialog->setDefaultSuffix(QStringLiteral("csv"));
  export_dialog->setDirectory(DocumentsFolder());
  // The time is written without a colon, which Windows does not allow in file names.
  export_dialog->selectFile(
      QStringLiteral("records-%1.csv")
          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"))));
  // The signal comes only when a file is accepted, so cancelling writes nothing.
  connect(export_dialog, &QFileDialog::fileSelected, this, &RecordsWindow::ExportCsv);
  export_dialog->open();
}

// Opens a separate window for the record of a loaded row, or returns null for a row outside the
// table. The new window belongs to this one and deletes itself when closed, so a caller must not
// delete it or keep the pointer for long.
QWidget* RecordsWindow::ShowRecord(int row) {
  if (row < 0 || row >= model_.rowCount()) return nullptr;
  const records::Record& record = model_.RecordAt(row);
  auto* window = new QWidget(this, Qt::Window);
  window->setObjectName(QStringLiteral("record_whole"));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(tr("Record %1").arg(QString::fromStdString(record.uuid)));
  // The text is made now and does not follow later changes. The record is a reference into the
  // model's rows, which a reload replaces, so nothing may hold on to it.
  auto* text = new QPlainTextEdit(RecordWholeText(record, model_.RunningAt(row)), window);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(text);
  const int digit = text->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  window->resize(90 * digit, 30 * text->fontMetrics().height());
  window->show();
  return window;
}

void RecordsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Catches up with runs that started or ended while the window was hidden; ApplyFilter clears the
  // mark.
  if (stale_) ApplyFilter();
}

}  // namespace volmar
