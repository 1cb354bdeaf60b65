// The "Line monitor" window: every frame on the line and what became of it,
// newest at the bottom, from the log the console keeps from "Kosulla" on;
// opened late, it shows what the log already holds. A filter bar picks the
// rows shown, and the pane below the table shows the selected row whole.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "console/line_monitor/line_filter.h"
#include "console/line_monitor/line_monitor_model.h"
#include "link/monitor/line_log.h"

class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace volmar {

class LineFilterBar;

class LineMonitorWindow final : public QWidget {
  Q_OBJECT

 public:
  // The view takes new rows at most this often.
  static constexpr int kRefreshMs = 100;

  explicit LineMonitorWindow(LineLog& log, QWidget* parent = nullptr);

  LineLog& log() { return log_; }
  LineMonitorModel& model() { return model_; }
  LineFilter& filter() { return filter_; }
  // Shows the rows the line brought since the last refresh (none while paused).
  void Refresh();
  // Writes the table's rows to `path`: a capture for Wireshark when its name
  // ends in ".pcapng", else text, one row a line. False, with the reason
  // shown in the window, when the file cannot be written.
  bool SaveRows(const QString& path);

  QPushButton* pause = nullptr;
  QPushButton* clear = nullptr;
  QPushButton* save_as = nullptr;
  QLabel* counts = nullptr;
  QLabel* save_result = nullptr;
  LineFilterBar* filter_bar = nullptr;
  QTableView* view = nullptr;
  QPlainTextEdit* detail = nullptr;
  // The file dialog of "Save as…" while it is open.
  QPointer<QFileDialog> save_dialog;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowCounts();
  void ShowDetail();
  void ChooseFileAndSave();
  // The table's rows as a pcapng capture.
  QByteArray Capture() const;

  LineLog& log_;
  LineMonitorModel model_;
  LineFilter filter_;
  QTimer refresh_timer_;
};

}  // namespace volmar
