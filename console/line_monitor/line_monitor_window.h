// The "Line monitor" window: every frame on the line and what became of it,
// newest at the bottom. It starts watching the link when it is made and
// keeps watching, shown or not, until it is destroyed.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "console/line_monitor/line_monitor_model.h"
#include "link/monitor/line_log.h"

class QFileDialog;
class QLabel;
class QPushButton;
class QTableView;

namespace volmar {

class Link;

class LineMonitorWindow final : public QWidget {
  Q_OBJECT

 public:
  // The view takes new rows at most this often.
  static constexpr int kRefreshMs = 100;

  explicit LineMonitorWindow(Link& link, QWidget* parent = nullptr);
  ~LineMonitorWindow() override;

  LineLog& log() { return log_; }
  LineMonitorModel& model() { return model_; }
  // Shows the rows the line brought since the last refresh.
  void Refresh();
  // Writes the rows shown to `path`: a capture for Wireshark when its name
  // ends in ".pcapng", else text, one row a line. False, with the reason
  // shown in the window, when the file cannot be written.
  bool SaveRows(const QString& path);

  QPushButton* pause = nullptr;
  QPushButton* clear = nullptr;
  QPushButton* save_as = nullptr;
  QLabel* counts = nullptr;
  QLabel* save_result = nullptr;
  QTableView* view = nullptr;
  // The file dialog of "Save as…" while it is open.
  QPointer<QFileDialog> save_dialog;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowCounts();
  void ChooseFileAndSave();
  // The rows shown as a pcapng capture.
  QByteArray Capture() const;

  Link& link_;
  LineLog log_;
  LineMonitorModel model_;
  QTimer refresh_timer_;
};

}  // namespace volmar
