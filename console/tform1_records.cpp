// The records of the service procedures: each run from the menus is recorded
// through the window's WindowRecording, whose "Records" window (Ctrl+R) lists
// them and takes the unit's label; the status bar shows the label in force.
#include <QKeySequence>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

#include "console/field_text.h"
#include "console/recording/records_window.h"
#include "console/recording/window_recording.h"
#include "console/tform1.h"

namespace volmar {

void TForm1::AttachRecording(WindowRecording* recording) {
  recording_ = recording;
  findChild<QToolButton*>(QStringLiteral("records_button"))->show();
  connect(recording_, &WindowRecording::StatusChanged, this, &TForm1::ShowRecordingStatus);
  ShowRecordingStatus();
}

void TForm1::ShowRecordsWindow() {
  if (recording_ == nullptr) return;
  if (!records_window_) {
    records_window_ = std::make_unique<RecordsWindow>(*recording_);
    // The program ends with the console's window, open Records window or not.
    records_window_->setAttribute(Qt::WA_QuitOnClose, false);
  }
  records_window_->show();
  records_window_->raise();
  records_window_->activateWindow();
}

void TForm1::RunRecorded(const char* procedure,
                         const std::function<ProcedureResult(Operator&)>& run) {
  if (recording_ == nullptr) {
    run(*this);
    return;
  }
  // The terminal pads its version with blanks to the record's 40 bytes.
  QString version = DeviceFieldText(DeviceField::VersionText, link_.DeviceState);
  while (version.endsWith(QLatin1Char(' '))) version.chop(1);
  recording_->Run(procedure, Address(), version.toStdString(), link_, *this, run);
}

void TForm1::NoteLineForRecords(const PortSetupResult& setup, uint32_t baud) {
  if (recording_ != nullptr) recording_->SetLine(setup, baud);
}

void TForm1::ShowRecordingStatus() {
  const QString text = recording_->StatusText();
  // The status bar appears only when there is something to tell.
  if (text.isEmpty() && recording_status_ == nullptr) return;
  if (recording_status_ == nullptr) {
    recording_status_ = new QLabel(this);
    recording_status_->setObjectName(QStringLiteral("recording_status"));
    StatusBarBelowDesign()->addPermanentWidget(recording_status_);
  }
  recording_status_->setText(text);
}

}  // namespace volmar
