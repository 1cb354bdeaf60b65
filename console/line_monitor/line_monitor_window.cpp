#include "console/line_monitor/line_monitor_window.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "console/documents_folder.h"
#include "console/line_monitor/line_filter_bar.h"
#include "console/line_monitor/row_detail.h"
#include "console/row_table_view.h"
#include "link/capture/log_capture.h"

namespace volmar {
namespace {

constexpr char kCaptureSuffix[] = "pcapng";

// The rows beyond those shown keep what the view shows readable until its
// next refresh, however fast the line runs.
static_assert(LineLog::kDefaultCapacity >= LineMonitorModel::kShownRows + 1'000);

}  // namespace

LineMonitorWindow::LineMonitorWindow(LineLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log), model_(log_), filter_(model_) {
  setObjectName(QStringLiteral("LineMonitor"));
  setWindowTitle(tr("Line monitor"));

  pause = new QPushButton(tr("Pause"), this);
  pause->setCheckable(true);
  pause->setToolTip(tr("Freezes the table; the line is still recorded"));
  clear = new QPushButton(tr("Clear"), this);
  save_as = new QPushButton(tr("Save as…"), this);
  counts = new QLabel(this);
  save_result = new QLabel(this);
  save_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
  filter_bar = new LineFilterBar(this);

  view = NewRowTableView(&filter_, {12, 10, 7, 5, 20, 4, 48, 32, 40}, this);
  detail = new QPlainTextEdit(this);
  detail->setObjectName(QStringLiteral("detail"));
  detail->setReadOnly(true);
  detail->setLineWrapMode(QPlainTextEdit::NoWrap);
  detail->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  detail->setPlaceholderText(tr("Select a row to see its frame whole."));
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(view);
  splitter->addWidget(detail);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(pause);
  buttons->addWidget(clear);
  buttons->addWidget(save_as);
  buttons->addWidget(counts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(filter_bar);
  layout->addWidget(splitter, 1);
  layout->addWidget(save_result);
  const int digit = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  resize(120 * digit, 40 * view->verticalHeader()->defaultSectionSize());

  connect(pause, &QPushButton::toggled, this, [this](bool paused) {
    // The table stops at what the line brought until now.
    if (paused) Refresh();
    model_.set_paused(paused);
    Refresh();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    log_.Clear();
    save_result->clear();
    Refresh();
  });
  connect(save_as, &QPushButton::clicked, this, &LineMonitorWindow::ChooseFileAndSave);
  connect(filter_bar, &LineFilterBar::Changed, this, [this](const LineFilterSettings& settings) {
    filter_.Set(settings);
    ShowCounts();
  });
  connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &LineMonitorWindow::ShowDetail);
  refresh_timer_.setInterval(kRefreshMs);
  connect(&refresh_timer_, &QTimer::timeout, this, &LineMonitorWindow::Refresh);

  Refresh();
}

void LineMonitorWindow::Refresh() {
  // The view follows the newest row unless the operator scrolled up.
  const QScrollBar* bar = view->verticalScrollBar();
  const bool follow = bar->value() == bar->maximum() && !model_.paused();
  model_.Refresh();
  if (follow) view->scrollToBottom();
  ShowCounts();
}

void LineMonitorWindow::ShowDetail() {
  const QModelIndex current = filter_.mapToSource(view->currentIndex());
  const std::optional<LineRow> row = current.isValid() ? model_.RowAt(current.row()) : std::nullopt;
  if (!row) {
    detail->clear();
    return;
  }
  const auto cell = [&](LineColumn column) {
    return model_.index(current.row(), static_cast<int>(column)).data().toString();
  };
  QStringList lines;
  lines << QStringLiteral("%1   %2 ms   %3   %4")
               .arg(cell(LineColumn::Clock), cell(LineColumn::Time), cell(LineColumn::Direction),
                    cell(LineColumn::Verdict));
  if (IsDeviceRow(row->kind)) {
    lines << cell(LineColumn::Bytes);
  } else {
    lines << tr("%n byte(s)", "", static_cast<int>(row->bytes.size())) << HexDump(row->bytes);
    const QString fields = FrameFields(*row);
    if (!fields.isEmpty())
      lines << QString() << tr("Fields, as the dissector names them:") << fields;
  }
  detail->setPlainText(lines.join(QLatin1Char('\n')));
}

QByteArray LineMonitorWindow::Capture() const {
  const uint64_t origin_epoch_us = log_.origin_epoch_us().value_or(EpochNowUs());
  const std::vector<uint8_t> capture = capture::CaptureOfRows(
      log_, model_.first_shown(), model_.end_shown(), origin_epoch_us, "volmar50", "line", "aux");
  return QByteArray(reinterpret_cast<const char*>(capture.data()),
                    static_cast<qsizetype>(capture.size()));
}

bool LineMonitorWindow::SaveRows(const QString& path) {
  Refresh();
  QSaveFile file(path);
  const QByteArray text = path.endsWith(QLatin1Char('.') + QLatin1String(kCaptureSuffix))
                              ? Capture()
                              : model_.Text().toUtf8();
  const bool saved =
      file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
  save_result->setText(saved ? tr("%1 rows saved to %2").arg(model_.rowCount()).arg(path)
                             : tr("Not saved to %1: %2").arg(path, file.errorString()));
  return saved;
}

void LineMonitorWindow::ChooseFileAndSave() {
  // Made when asked for and gone when closed: a file dialog watches the
  // folders it shows, which the exchanges should not have to share the
  // processor with. Opened without a loop of its own, so that a running
  // exchange is not held up by it.
  save_dialog = new QFileDialog(this, tr("Save as…"));
  save_dialog->setAttribute(Qt::WA_DeleteOnClose);
  save_dialog->setOption(QFileDialog::DontUseNativeDialog);
  save_dialog->setAcceptMode(QFileDialog::AcceptSave);
  const QString text_filter = tr("Text (*.txt)");
  const QString capture_filter = tr("pcapng capture for Wireshark (*.pcapng)");
  save_dialog->setNameFilters({text_filter, capture_filter});
  save_dialog->setDefaultSuffix(QStringLiteral("txt"));
  save_dialog->setDirectory(DocumentsFolder());
  save_dialog->selectFile(QStringLiteral("line-%1").arg(
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"))));
  connect(save_dialog, &QFileDialog::filterSelected, save_dialog,
          [dialog = save_dialog.data(), capture_filter](const QString& filter) {
            dialog->setDefaultSuffix(filter == capture_filter ? QLatin1String(kCaptureSuffix)
                                                              : QStringLiteral("txt"));
          });
  connect(save_dialog, &QFileDialog::fileSelected, this, &LineMonitorWindow::SaveRows);
  save_dialog->open();
}

void LineMonitorWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
  refresh_timer_.start();
}

void LineMonitorWindow::hideEvent(QHideEvent* event) {
  refresh_timer_.stop();
  QWidget::hideEvent(event);
}

void LineMonitorWindow::ShowCounts() {
  QString text = tr("%1 rows, %2 dropped").arg(model_.rowCount()).arg(model_.dropped());
  if (filter_.rowCount() != model_.rowCount())
    text += QLatin1String(", ") + tr("%1 shown by the filter").arg(filter_.rowCount());
  if (model_.paused())
    text += QLatin1String(", ") + tr("paused: %1 new rows recorded").arg(model_.waiting());
  counts->setText(text);
}

}  // namespace volmar
