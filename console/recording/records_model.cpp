/*
 * Feeds the records table from a store and puts records into words. Show keeps the store, the
 * filter and the run under way; Reload then starts a new pager and replaces the rows with its
 * first page, and fetchMore appends pages until the pager is done or a read fails. Cells are
 * worded on demand by RecordCellText, while RecordWholeText lays out one record in full, plan
 * steps included. Fetched follows each read, so that a listener can show counts and problems.
 */
#include "console/recording/records_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <exception>

#include "console/recording/plan_steps_text.h"
#include "console/row_marks.h"

#include "records/unit_label.h"

namespace volmar {
namespace {

// Indexed by column number in headerData, so the order must be that of RecordColumn. The texts are
// only marked for translation here and are translated at each lookup.
const char* const kHeaders[kRecordColumnsShown] = {
    QT_TRANSLATE_NOOP("RecordsModel", "Started (local time)"),
    QT_TRANSLATE_NOOP("RecordsModel", "Unit"),
    QT_TRANSLATE_NOOP("RecordsModel", "Address"),
    QT_TRANSLATE_NOOP("RecordsModel", "Procedure"),
    QT_TRANSLATE_NOOP("RecordsModel", "Outcome"),
    QT_TRANSLATE_NOOP("RecordsModel", "Duration (ms)"),
    QT_TRANSLATE_NOOP("RecordsModel", "Version"),
    QT_TRANSLATE_NOOP("RecordsModel", "Station"),
    QT_TRANSLATE_NOOP("RecordsModel", "Slot"),
    QT_TRANSLATE_NOOP("RecordsModel", "Login"),
    QT_TRANSLATE_NOOP("RecordsModel", "Port"),
    QT_TRANSLATE_NOOP("RecordsModel", "Baud"),
    QT_TRANSLATE_NOOP("RecordsModel", "File"),
    QT_TRANSLATE_NOOP("RecordsModel", "Messages"),
};

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The run under way is tested first, because the store holds it as interrupted until it completes
// and it would otherwise get the doubtful mood. The switch has no default, which lets a compiler's
// switch warnings point out an outcome added later.
RowMood OutcomeMood(records::RecordOutcome outcome, bool running) {
  if (running) return RowMood::Running;
  switch (outcome) {
    case records::RecordOutcome::Passed:
      return RowMood::Good;
    case records::RecordOutcome::Failed:
    case records::RecordOutcome::NoAnswer:
    case records::RecordOutcome::FileError:
      return RowMood::Bad;
    case records::RecordOutcome::NoFile:
    case records::RecordOutcome::Stopped:
    case records::RecordOutcome::Interrupted:
      break;
  }
  return RowMood::Doubtful;
}

QString OutcomeText(const records::Record& record, bool running) {
  // Not an outcome of the records: the window's word for the run under way.
  return running ? QCoreApplication::translate("RecordsModel", "running")
                 : QString::fromLatin1(records::RecordOutcomeName(record.outcome));
}

}  // namespace

// An optional value that is absent gives an empty cell, not a zero. RecordWholeText takes its
// duration and baud from here, so a change to those cases shows in both places.
QString RecordCellText(const records::Record& record, RecordColumn column, bool running) {
  switch (column) {
    // The record counts microseconds and Qt takes milliseconds: 1500000 becomes 1500, shown to the
    // whole second.
    case RecordColumn::Started:
      // The operator's local time; the records keep UTC.
      return QDateTime::fromMSecsSinceEpoch(record.started_us / 1000, Qt::UTC)
          .toLocalTime()
          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case RecordColumn::Unit:
      // An older file's label may not be text.
      return Utf8(records::ShownText(record.unit));
    case RecordColumn::Address:
      return QString::number(record.address);
    case RecordColumn::Procedure:
      return Utf8(record.procedure);
    case RecordColumn::Outcome:
      return OutcomeText(record, running);
    case RecordColumn::Duration:
      return record.duration_ms ? QString::number(*record.duration_ms) : QString();
    case RecordColumn::Version:
      return Utf8(record.version);
    case RecordColumn::Station:
      return Utf8(record.station);
    case RecordColumn::Slot:
      // The fixture's name, and its number at the station when it has no name.
      if (!record.slot) return {};
      return record.slot->name.empty() ? QString::number(record.slot->index)
                                       : Utf8(records::ShownText(record.slot->name));
    case RecordColumn::Login:
      return Utf8(record.login);
    case RecordColumn::Port:
      // The device name is decoded as a file name, in the encoding Qt uses for the file system,
      // unlike the UTF-8 texts around it.
      return QFile::decodeName(record.port_device.c_str());
    case RecordColumn::Baud:
      return record.baud != 0 ? QString::number(record.baud) : QString();
    case RecordColumn::File:
      return record.file ? QFile::decodeName(record.file->name.c_str()) : QString();
    case RecordColumn::Messages: {
      QStringList messages;
      for (const std::string& message : record.messages) messages << Utf8(message);
      return messages.join(QStringLiteral(" / "));
    }
  }
  return {};
}

QString RecordWholeText(const records::Record& record, bool running) {
  const auto named = [](const char* text) {
    return QCoreApplication::translate("RecordsModel", text);
  };
  // Gives one instant twice, as local time with milliseconds and as UTC, so that it can be
  // compared with a clock on the wall and with the stored value.
  const auto utc = [](int64_t us) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
    return QStringLiteral("%1 (%2 UTC)")
        .arg(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             QString::fromStdString(records::UtcText(us)));
  };
  QStringList lines;
  // Name and value go into one arg call, so a value that holds "%1" is left as it is.
  const auto add = [&](const char* name, const QString& value) {
    lines << QStringLiteral("%1: %2").arg(named(name), value);
  };
  add(QT_TRANSLATE_NOOP("RecordsModel", "Record"), QString::fromStdString(record.uuid));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Procedure"), Utf8(record.procedure));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Outcome"), OutcomeText(record, running));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Unit"), Utf8(record.unit));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Address"), QString::number(record.address));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Version"), Utf8(record.version));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Started"), utc(record.started_us));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Ended"),
      record.ended_us ? utc(*record.ended_us)
                      : QCoreApplication::translate("RecordsModel", "not ended"));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Duration (ms)"),
      RecordCellText(record, RecordColumn::Duration, running));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Station"), Utf8(record.station));
  if (record.slot) {
    add(QT_TRANSLATE_NOOP("RecordsModel", "Slot"),
        QStringLiteral("%1 (%2)")
            .arg(Utf8(records::ShownText(record.slot->name)))
            .arg(record.slot->index));
  }
  add(QT_TRANSLATE_NOOP("RecordsModel", "Login"), Utf8(record.login));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Program version"), Utf8(record.program_version));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Port"), QFile::decodeName(record.port_device.c_str()));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Adapter"), Utf8(record.port_adapter));
  add(QT_TRANSLATE_NOOP("RecordsModel", "Baud"),
      RecordCellText(record, RecordColumn::Baud, running));
  if (record.file) {
    add(QT_TRANSLATE_NOOP("RecordsModel", "File"), QFile::decodeName(record.file->name.c_str()));
    add(QT_TRANSLATE_NOOP("RecordsModel", "File size (bytes)"), QString::number(record.file->size));
    add(QT_TRANSLATE_NOOP("RecordsModel", "File SHA-256"),
        QString::fromStdString(record.file->sha256));
    add(QT_TRANSLATE_NOOP("RecordsModel", "Blocks retried"),
        QString::number(record.retried_blocks));
  }
  if (record.plan) {
    add(QT_TRANSLATE_NOOP("RecordsModel", "Plan"), Utf8(record.plan->name));
    add(QT_TRANSLATE_NOOP("RecordsModel", "Plan revision"), Utf8(record.plan->revision));
    add(QT_TRANSLATE_NOOP("RecordsModel", "Plan SHA-256"), Utf8(record.plan->sha256));
    lines << QCoreApplication::translate("RecordsModel", "Steps:");
    // Malformed steps do not throw here but give a line that says so, and the rest of the record
    // still follows.
    lines << PlanStepsLines(record.plan->steps);
  }
  lines << QCoreApplication::translate("RecordsModel", "Messages:");
  for (const std::string& message : record.messages) lines << QStringLiteral("  ") + Utf8(message);
  return lines.join(QLatin1Char('\n'));
}

RecordsModel::RecordsModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordsModel::~RecordsModel() = default;

// The store is kept by pointer for later reloads and page reads, so the caller must keep it alive
// until another Show replaces it. A null store empties the table.
void RecordsModel::Show(records::RecordStore* store, const records::RecordFilter& filter,
                        std::string running) {
  store_ = store;
  filter_ = filter;
  running_ = std::move(running);
  Reload();
}

// An empty running_ means that no run is marked as under way. RecordAt throws for a row that is
// not loaded.
bool RecordsModel::RunningAt(int row) const {
  const records::Record& record = RecordAt(row);
  // Once completed, the record's own outcome, whatever the window last heard.
  return !running_.empty() && record.uuid == running_ &&
         record.outcome == records::RecordOutcome::Interrupted;
}

// The old rows go and the first page is read inside one reset, so a view does not see the two
// mixed. Fetched comes after endResetModel, when rowCount already gives the new number. An earlier
// read problem is cleared and the store is tried again.
void RecordsModel::Reload() {
  beginResetModel();
  rows_.clear();
  problem_.clear();
  pager_ = store_ != nullptr ? std::make_unique<RecordPager>(*store_, filter_) : nullptr;
  rows_ = NextPage();
  endResetModel();
  emit Fetched();
}

// Returns the page instead of storing it, so that each caller can put the rows in under its own
// model notification. An empty result can mean the end, no store or a failed read; problem_ tells
// the last apart.
std::vector<records::Record> RecordsModel::NextPage() {
  if (!pager_ || pager_->done()) return {};
  try {
    return pager_->Next(kPageRows);
  } catch (const std::exception& error) {
    // Shown in the window; the rows read so far stay.
    problem_ = QString::fromUtf8(error.what());
    // Without a pager complete() is true, so canFetchMore keeps the view from asking the failing
    // store again until the next Reload.
    pager_.reset();
    return {};
  }
}

bool RecordsModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !complete();
}

void RecordsModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid()) return;
  // Read before beginInsertRows, which needs the number of new rows. With 200 rows loaded and a
  // page of 200, rows 200 to 399 are announced.
  std::vector<records::Record> page = NextPage();
  // An empty page is normal: with exactly 200 records the first page comes back full, and only the
  // second read finds that nothing is left. Announcing it would give a last row before the first.
  if (!page.empty()) {
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()),
                 std::make_move_iterator(page.end()));
    endInsertRows();
  }
  // Sent for an empty page too, since reaching the end or failing to read changes what complete()
  // and problem() say.
  emit Fetched();
}

// Zero below a valid parent keeps the table flat, since Qt asks the same question of a cell.
int RecordsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kRecordColumnsShown;
}

QVariant RecordsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const records::Record& record = RecordAt(index.row());
  const bool outcome_cell = index.column() == static_cast<int>(RecordColumn::Outcome);
  const bool running = RunningAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return RecordCellText(record, static_cast<RecordColumn>(index.column()), running);
    case Qt::BackgroundRole:
      return outcome_cell ? QVariant(MoodTint(OutcomeMood(record.outcome, running))) : QVariant();
    case Qt::DecorationRole:
      return outcome_cell ? QVariant(MoodIcon(OutcomeMood(record.outcome, running))) : QVariant();
    default:
      return {};
  }
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
      section >= kRecordColumnsShown)
    return {};
  return QCoreApplication::translate("RecordsModel", kHeaders[section]);
}

}  // namespace volmar
