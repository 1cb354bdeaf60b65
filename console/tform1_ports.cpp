// The COM menu: baud and port marks, "Kosulla" for the main port, and
// TEST > INIRS232 for the auxiliary port of the RS232 loop test.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <string>
#include <utility>

#include "console/failure_details.h"
#include "console/port_details.h"
#include "console/tform1.h"
#include "records/port_identity.h"

namespace volmar {

namespace {

constexpr const char* kSetUpText = " Portu Koşullandı...";
constexpr const char* kNotSetUpText = " Portu Koşullanamadı...";

std::string SetupMessage(const volmar::PortSetupResult& result) {
  return std::string(result.port_name) + (result.ok() ? kSetUpText : kNotSetUpText);
}

}  // namespace

void TForm1::ShowSetupMessage(const PortSetupResult& result, uint32_t baud) {
  if (result.ok() && !result.facts) {
    ShowMessage(SetupMessage(result));
    return;
  }
  // The box's own text, and below it which device it is (and why it failed).
  const QString text = QString::fromStdString(SetupMessage(result));
  const QString details =
      result.ok() ? PortDeviceDetails(*result.facts)
                  : PortFailureDetails(result, baud, ThisAccount(), HolderInStation(result));
  gate_.RunDialog([&] { dialogs_.MessageWithDetails(text, details); });
}

void TForm1::MarkBaud(QAction* chosen) {
  for (QAction* item : BaudActions()) item->setChecked(item == chosen);
}

void TForm1::MarkPort(QAction* chosen) {
  for (QAction* item : {ui.pr1, ui.pr2}) item->setChecked(item == chosen);
}

uint32_t TForm1::MarkedBaud() const {
  const std::array<QAction*, kBaudItemCount> actions = BaudActions();
  for (size_t i = 0; i < kBaudItemCount; ++i)
    if (actions[i]->isChecked()) return kBaudItems[i].rate;
  return StartBaudItem().rate;  // the handlers keep one item marked
}

std::array<QAction*, kBaudItemCount> TForm1::BaudActions() const {
  return {ui.br0, ui.br1, ui.br2, ui.br3, ui.br4};
}

volmar::ComPort TForm1::MarkedPort() const {
  return ui.pr2->isChecked() ? volmar::ComPort::Com2 : volmar::ComPort::Com1;
}

void TForm1::ShowComDevices() {
  for (const auto& [item, port] : {std::pair{ui.pr1, ComPort::Com1}, {ui.pr2, ComPort::Com2}}) {
    const QString name = QString::fromUtf8(PortName(port));
    const std::optional<SerialPortFacts> facts = ports_.DeviceFor(PortName(port));
    if (!facts) {
      item->setToolTip(tr("%1 finds no serial port now").arg(name));
      item->setStatusTip(item->toolTip());
      continue;
    }
    item->setToolTip(name + QLatin1Char('\n') + PortDeviceDetails(*facts));
    item->setStatusTip(tr("%1 is %2").arg(name, QFile::decodeName(facts->path.c_str())));
  }
}

void TForm1::br0Click() {
  MarkBaud(ui.br0);
}
void TForm1::br1Click() {
  MarkBaud(ui.br1);
}
void TForm1::br2Click() {
  MarkBaud(ui.br2);
}
void TForm1::br3Click() {
  MarkBaud(ui.br3);
}
void TForm1::br4Click() {
  MarkBaud(ui.br4);
}
void TForm1::pr1Click() {
  MarkPort(ui.pr1);
}
void TForm1::pr2Click() {
  MarkPort(ui.pr2);
}

void TForm1::cominiClick() {
  const uint32_t baud = MarkedBaud();
  // The line is recorded from here on, line monitor open or not.
  link_.set_tap(&line_taps_);
  const volmar::PortSetupResult result = link_.SetupMainPort(MarkedPort(), baud);
  // A port that opened but refused its settings is held all the same.
  if (result.ok() || result.status.error == PortError::SettingsRefused)
    main_device_ = result.device;
  NoteLineForRecords(result, baud);
  ServeSetUpPort(tap::ServedPort::Line, result);
  ShowSetupMessage(result, baud);
  // Whatever the outcome: port and baud rate stay as they are for this run.
  ui.COM->menuAction()->setEnabled(false);
  ui.SETUP->setEnabled(true);
  ui.TEST->menuAction()->setEnabled(true);
  ui.FLASH->setEnabled(true);
  ui.RS232->setEnabled(true);
  ui.sioqtn->setEnabled(true);
  ui.Timer2->start();
  link_.UseBaudReplyWait();
}

void TForm1::ServeLine(std::unique_ptr<tap::LineTapServer> server) {
  line_server_ = std::move(server);
  line_taps_.set_second(line_server_.get());
}

void TForm1::ServeSetUpPort(tap::ServedPort port, const PortSetupResult& setup) {
  if (!line_server_ || !setup.ok()) return;
  line_server_->Serve({port, setup.port_name, setup.device,
                       setup.facts ? records::AdapterIdentity(*setup.facts) : std::string()});
}

void TForm1::INIRS232Click() {
  const volmar::PortSetupResult result = link_.SetupAuxPort(MarkedPort());
  if (result.ok() || result.status.error == PortError::SettingsRefused) aux_device_ = result.device;
  ServeSetUpPort(tap::ServedPort::Aux, result);
  ShowSetupMessage(result, Link::kAuxBaud);
  ui.INIRS232->setEnabled(false);
  ui.RS232T->setEnabled(true);
}

}  // namespace volmar
