// The console's one window. It owns the link to the terminals, shows what the
// exchanges bring (LinkListener), serves the service procedures (Operator),
// and binds every control, menu item and timer to its handler. Handlers read
// the controls when they run; nothing is cached from them.
#pragma once

#include <QDate>
#include <QMainWindow>
#include <QTime>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/event_gate.h"
#include "console/key_wait_abandon.h"
#include "console/label_row.h"
#include "console/operator_dialogs.h"
#include "console/station/station_window.h"
#include "console/tform1_ui.h"
#include "console/version_label.h"
#include "link/link.h"
#include "link/link_listener.h"
#include "link/monitor/line_log.h"
#include "link/monitor/tee_tap.h"
#include "link/port/baud_items.h"
#include "link/tap/line_tap_server.h"
#include "procedures/operator.h"
#include "procedures/pattern_random.h"
#include "procedures/procedure_result.h"

class QAction;
class QLabel;
class QLineEdit;
class QKeySequence;
class QStatusBar;
class QToolButton;

namespace volmar {

class LineMonitorWindow;
class RecordsWindow;
class WindowRecording;

class TForm1 final : public QMainWindow, public volmar::LinkListener, public volmar::Operator {
  Q_OBJECT

 public:
  TForm1(volmar::Clock& clock, volmar::PortProvider& ports, OperatorDialogs& dialogs,
         QWidget* parent = nullptr);
  ~TForm1() override;

  volmar::Link& link() { return link_; }
  EventGate& gate() { return gate_; }

  // Opens the "Line monitor" (Ctrl+L), made the first time; it shows the
  // line's log, which "Kosulla" starts.
  void ShowLineMonitor();
  // nullptr until the monitor was first opened.
  LineMonitorWindow* line_monitor() const { return line_monitor_.get(); }
  // What the line carried from "Kosulla" on, monitor open or not.
  volmar::LineLog& line_log() { return line_log_; }
  // The program's version, the Qt version and the licences.
  void ShowAbout();
  // Serves the line to readers (the Wireshark interface) through `server`
  // from "Kosulla" on, and the auxiliary port from "INIRS232" on.
  void ServeLine(std::unique_ptr<volmar::tap::LineTapServer> server);

  // Records every service procedure run from now on through `recording`
  // (tform1_records.cpp), which outlives the window; Ctrl+R opens its
  // "Records" window.
  void AttachRecording(WindowRecording* recording);
  void ShowRecordsWindow();
  // nullptr until the Records window was first opened.
  RecordsWindow* records_window() const { return records_window_.get(); }

  // The "Station" window (Ctrl+T) runs test plans on slots of their own,
  // made by `options`; its button shows from now on (tform1_station.cpp).
  void AttachStation(StationWindow::Options options);
  void ShowStationWindow();
  // nullptr until the Station window was first opened.
  StationWindow* station_window() const { return station_window_.get(); }
  // Which of the console's com ports holds `device` ("com1:"); empty when
  // neither does.
  QString ComPortHolding(const std::string& device) const;
  // The Station window's slot that holds the device a set-up found busy,
  // as the operator is told; empty when no slot of this console does.
  QString HolderInStation(const volmar::PortSetupResult& refused) const;

  // Sets the terminal's clock from the PC's; bound to no control.
  void ssaatClick();
  void ssaatClick(QTime time_of_day, QDate date);

  // The controls.
  TForm1Ui ui;

  // volmar::LinkListener
  void StatusChanged(const char* text) override;
  void MotorChanged(uint8_t value) override;
  void DeviceFieldChanged(volmar::DeviceField field, const volmar::DeviceState& state) override;
  // In the status bar, which appears below the design the first time.
  void ConnectionChanged(const char* port_name, const volmar::ConnectionState& state) override;

  // volmar::Operator
  uint8_t Address() override;
  uint16_t EepromAddress() override;
  void ShowMessage(std::string_view text) override;
  void ShowFileError(std::string_view text, const std::string& path, int system_error) override;
  std::string ChooseFile(volmar::FileDialog dialog) override;
  void SetProgress(int percent) override;
  void ShowNvramText(const volmar::ByteText<16>& text) override;
  void WaitingForKey(bool waiting) override;
  bool AbandonRequested() override;
  void ShowLinkCounters(const volmar::LinkCounters& counters) override;

 private:
  // COM menu and TEST > INIRS232.
  void br0Click();
  void br1Click();
  void br2Click();
  void br3Click();
  void br4Click();
  void pr1Click();
  void pr2Click();
  void cominiClick();
  void INIRS232Click();

  // Monitoring.
  void temizClick();
  void sioqtnClick();
  void Timer1Timer();
  void Timer2Timer();

  // Command buttons.
  void ResetCNTRClick();
  void ONAYClick();
  void SORClick();
  void nvramokuClick();
  void nvramyazClick();
  void EEPPRINTClick();
  void FTLCDClick();
  void pcramsClick();
  void pcramrClick();
  void prm2Click();
  void qtnmodClick();

  // Service procedures (tform1_procedures.cpp).
  void SETUPClick();
  void FLASHClick();
  void RS232Click();
  void TUSTClick();
  void NVRAMTClick();
  void FLASHTClick();
  void RS232TClick();

  void BuildMenu();
  void BuildHeader(QWidget* client);
  void BuildDinout(QWidget* client);
  void BuildMemory(QWidget* client);
  void BuildVeritip(QWidget* client);
  void BuildParametre(QWidget* client);
  void BuildKontrol(QWidget* client);
  void BuildTimers();
  void BuildKeyWaitAbandon(QWidget* client);
  void BindHandlers();

  static void SetCaption(QLabel* label, const QString& caption);
  // Sends RequestBuffer bytes 0..length-1 to the terminal at `adres`.
  void Send(uint8_t length);
  // "com1: Portu Koşullandı..." or "... Koşullanamadı...", the latter with
  // the device and the reason as details.
  void ShowSetupMessage(const volmar::PortSetupResult& result, uint32_t baud);
  void MarkBaud(QAction* chosen);
  void MarkPort(QAction* chosen);
  // The devices "com1:" and "com2:" would take now, as the tips of "Com1"
  // and "Com2"; shown each time the COM menu opens.
  void ShowComDevices();
  uint32_t MarkedBaud() const;
  // br0 to br4, in the order of the baud items.
  std::array<QAction*, kBaudItemCount> BaudActions() const;
  volmar::ComPort MarkedPort() const;
  // The status bar below the design, with the buttons that open the
  // program's other windows.
  QStatusBar* StatusBarBelowDesign();
  void BuildStatusBar();
  // A button of the status bar that runs `open`, its shortcut in its tooltip.
  QToolButton* AddWindowButton(const char* name, const QString& caption, const QKeySequence& key,
                               void (TForm1::*open)());
  // Runs a service procedure, recorded as a run of `procedure` when records
  // are kept.
  void RunRecorded(const char* procedure,
                   const std::function<volmar::ProcedureResult(volmar::Operator&)>& run);
  void ShowRecordingStatus();
  // The line's device and baud rate go into the records of the runs on it.
  void NoteLineForRecords(const volmar::PortSetupResult& setup, uint32_t baud);
  // A port that was set up is served from now on.
  void ServeSetUpPort(volmar::tap::ServedPort port, const volmar::PortSetupResult& setup);

  volmar::Link link_;
  volmar::LineLog line_log_;
  // Served to readers when a server is given; the ring is kept either way.
  std::unique_ptr<volmar::tap::LineTapServer> line_server_;
  volmar::TeeTap line_taps_{&line_log_, nullptr};
  volmar::PortProvider& ports_;
  OperatorDialogs& dialogs_;
  EventGate gate_;
  // One pattern sequence for the whole run, shared by the memory tests.
  volmar::PatternRandom pattern_random_;
  // A window of its own, not the console's child: the console's message
  // boxes leave it usable.
  std::unique_ptr<LineMonitorWindow> line_monitor_;
  // "PS:", vps, "TPS:", vtps, "HPS:", vhps: the counters push their right
  // neighbours along as they grow.
  LabelRow counter_row_;
  // Below the design: the buttons of the other windows, and where the window
  // tells that a port's device went or came back.
  QStatusBar* connection_bar_ = nullptr;
  WindowRecording* recording_ = nullptr;
  std::unique_ptr<RecordsWindow> records_window_;
  std::optional<StationWindow::Options> station_options_;
  std::unique_ptr<StationWindow> station_window_;
  // The devices MainPort and AuxPort were opened on, for the Station
  // window's slots, which never share them.
  std::string main_device_;
  std::string aux_device_;
  // In the status bar: the unit's label in force, the records waiting for
  // the server, why records are not kept.
  QLabel* recording_status_ = nullptr;

  // The value fields: the line edit that shows each DeviceField but the
  // version, which has a label of its own.
  struct ValueField {
    volmar::DeviceField field;
    QLineEdit* TForm1Ui::*edit;
  };
  static const std::array<ValueField, 7> kValueFields;
};

}  // namespace volmar
