#include "console/line_monitor/line_monitor_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "console/row_table_view.h"
#include "link/capture/capture_tap.h"
#include "link/capture/log_capture.h"
#include "link/link.h"

namespace volmar {
namespace {

// Room beyond the rows shown, so that rows the view shows stay readable
// until its next refresh however fast the line runs.
constexpr size_t kLogHeadroom = 1'000;

constexpr char kCaptureSuffix[] = "pcapng";

}  // namespace

LineMonitorWindow::LineMonitorWindow(Link& link, QWidget* parent)
    : QWidget(parent, Qt::Window),
      link_(link),
      log_(link.clock(), LineMonitorModel::kShownRows + kLogHeadroom),
      model_(log_) {
  setObjectName(QStringLiteral("LineMonitor"));
  setWindowTitle(tr("Line monitor"));

  pause = new QPushButton(tr("Pause"), this);
  pause->setCheckable(true);
  clear = new QPushButton(tr("Clear"), this);
  save_as = new QPushButton(tr("Save as…"), this);
  counts = new QLabel(this);
  save_result = new QLabel(this);
  save_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

  view = NewRowTableView(&model_, {10, 7, 5, 20, 4, 48, 32, 40}, this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(pause);
  buttons->addWidget(clear);
  buttons->addWidget(save_as);
  buttons->addWidget(counts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(view, 1);
  layout->addWidget(save_result);
  const int digit = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  resize(110 * digit, 30 * view->verticalHeader()->defaultSectionSize());

  connect(pause, &QPushButton::toggled, this, [this](bool paused) {
    log_.set_paused(paused);
    ShowCounts();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    log_.Clear();
    Refresh();
  });
  connect(save_as, &QPushButton::clicked, this, &LineMonitorWindow::ChooseFileAndSave);
  refresh_timer_.setInterval(kRefreshMs);
  connect(&refresh_timer_, &QTimer::timeout, this, &LineMonitorWindow::Refresh);

  ShowCounts();
  link_.set_tap(&log_);
}

LineMonitorWindow::~LineMonitorWindow() {
  link_.set_tap(nullptr);
}

void LineMonitorWindow::Refresh() {
  // The view follows the newest row unless the operator scrolled up.
  const QScrollBar* bar = view->verticalScrollBar();
  const bool follow = bar->value() == bar->maximum();
  model_.Refresh();
  if (follow) view->scrollToBottom();
  ShowCounts();
}

QByteArray LineMonitorWindow::Capture() const {
  // The rows count from the log's origin on the link's clock, whose own
  // origin is arbitrary: the wall clock now, less the time since then.
  const uint64_t now_us = link_.clock().NowUs();
  const uint64_t since_origin_us = now_us - log_.origin_us().value_or(now_us);
  const std::vector<uint8_t> capture =
      capture::CaptureOfRows(log_, model_.first_shown(), model_.end_shown(),
                             capture::EpochNowUs() - since_origin_us, "volmar50", "line", "aux");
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
  const QString text =
      log_.paused() ? tr("%1 rows, %2 dropped (paused)") : tr("%1 rows, %2 dropped");
  counts->setText(text.arg(model_.rowCount()).arg(model_.dropped()));
}

}  // namespace volmar
