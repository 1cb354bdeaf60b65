#include "console/tform1.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include "console/code_page_1254.h"
#include "console/connection_text.h"
#include "console/failure_details.h"
#include "console/field_text.h"
#include "console/int_spin_field.h"
#include "console/line_monitor_window.h"

namespace volmar {

namespace {

// The client area of the design; the menu bar comes on top of it.
constexpr int kClientWidth = 575;
constexpr int kClientHeight = 500;

}  // namespace

TForm1::TForm1(volmar::Clock& clock, volmar::PortProvider& ports, OperatorDialogs& dialogs,
               QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      link_(clock, ports, this),
      dialogs_(dialogs),
      gate_(this) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("VOLMAR50 V10"));
  setFont(QFont(QStringLiteral("Sans Serif"), 8));

  BuildMenu();
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);
  BuildHeader(client);
  BuildDinout(client);
  BuildMemory(client);
  BuildVeritip(client);
  BuildParametre(client);
  BuildKontrol(client);
  BuildKeyWaitAbandon(client);
  BuildTimers();
  BindHandlers();
  auto* line_monitor_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
  connect(line_monitor_key, &QShortcut::activated, this, &TForm1::ShowLineMonitor);

  move(212, 114);
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

TForm1::~TForm1() {
  // The monitor watches the link, which goes before the window's children.
  line_monitor_.reset();
  link_.set_listener(nullptr);
}

void TForm1::ShowLineMonitor() {
  if (!line_monitor_) {
    line_monitor_ = std::make_unique<LineMonitorWindow>(link_);
    // The program ends with the console's window, open monitor or not.
    line_monitor_->setAttribute(Qt::WA_QuitOnClose, false);
    // Its buttons and scrolling answer while a handler runs.
    gate_.AddOpenWindow(line_monitor_.get());
  }
  line_monitor_->show();
  line_monitor_->raise();
  line_monitor_->activateWindow();
}

void TForm1::SetCaption(QLabel* label, const QString& caption) {
  // Labels size themselves to their caption.
  label->setText(caption);
  label->adjustSize();
}

void TForm1::BindHandlers() {
  const auto on_click = [this](QAbstractButton* button, void (TForm1::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { gate_.Run([this, handler] { (this->*handler)(); }); });
  };
  // Check boxes whose handler runs on every change of state, however made.
  const auto on_toggle = [this](QCheckBox* box, void (TForm1::*handler)()) {
    connect(box, &QCheckBox::toggled, this,
            [this, handler] { gate_.Run([this, handler] { (this->*handler)(); }); });
  };
  const auto on_trigger = [this](QAction* action, void (TForm1::*handler)()) {
    connect(action, &QAction::triggered, this,
            [this, handler] { gate_.Run([this, handler] { (this->*handler)(); }); });
  };

  on_trigger(SETUP, &TForm1::SETUPClick);
  on_trigger(br0, &TForm1::br0Click);
  on_trigger(br1, &TForm1::br1Click);
  on_trigger(br2, &TForm1::br2Click);
  on_trigger(br3, &TForm1::br3Click);
  on_trigger(br4, &TForm1::br4Click);
  on_trigger(pr1, &TForm1::pr1Click);
  on_trigger(pr2, &TForm1::pr2Click);
  on_trigger(comini, &TForm1::cominiClick);
  on_trigger(NVRAMT, &TForm1::NVRAMTClick);
  on_trigger(FLASHT, &TForm1::FLASHTClick);
  on_trigger(RS232T, &TForm1::RS232TClick);
  on_trigger(TUST, &TForm1::TUSTClick);
  on_trigger(INIRS232, &TForm1::INIRS232Click);
  on_trigger(FLASH, &TForm1::FLASHClick);
  on_trigger(RS232, &TForm1::RS232Click);

  on_click(temiz, &TForm1::temizClick);
  on_toggle(sioqtn, &TForm1::sioqtnClick);
  on_click(ResetCNTR, &TForm1::ResetCNTRClick);
  on_click(ONAY, &TForm1::ONAYClick);
  on_click(SOR, &TForm1::SORClick);
  on_click(nvramoku, &TForm1::nvramokuClick);
  on_click(nvramyaz, &TForm1::nvramyazClick);
  on_click(eepprint, &TForm1::EEPPRINTClick);
  on_click(FTLCD, &TForm1::FTLCDClick);
  on_click(pcrams, &TForm1::pcramsClick);
  on_click(pcramr, &TForm1::pcramrClick);
  on_click(prm2, &TForm1::prm2Click);
  on_toggle(qtnmod, &TForm1::qtnmodClick);

  gate_.AddTick(Timer1, [this] { Timer1Timer(); });
  gate_.AddTick(Timer2, [this] { Timer2Timer(); });
}

void TForm1::Send(uint8_t length) {
  link_.Transact(length, Address());
}

// --- What an exchange shows --------------------------------------------------

void TForm1::StatusChanged(const char* text) {
  STATUS->setText(QString::fromUtf8(text));
}

void TForm1::ConnectionChanged(const char* port_name, const volmar::ConnectionState& state) {
  if (!connection_bar_) {
    // Below the design, which keeps its size.
    connection_bar_ = statusBar();
    connection_bar_->setObjectName(QStringLiteral("connection_bar"));
    connection_bar_->setSizeGripEnabled(false);
    resize(width(), height() + connection_bar_->sizeHint().height());
  }
  connection_bar_->showMessage(ConnectionText(port_name, state));
}

void TForm1::MotorChanged(uint8_t value) {
  Motor->setText(MotorText(value));
}

const std::array<TForm1::ValueField, 7> TForm1::kValueFields = {{
    {DeviceField::Counter0, &TForm1::vctr0},
    {DeviceField::Counter1, &TForm1::vctr1},
    {DeviceField::Encoder, &TForm1::venc},
    {DeviceField::DigitalInputs, &TForm1::vdin},
    {DeviceField::KeyCode, &TForm1::vtus},
    {DeviceField::DataText, &TForm1::vveri},
    {DeviceField::ExtDataText, &TForm1::extdat},
}};

void TForm1::DeviceFieldChanged(volmar::DeviceField field, const volmar::DeviceState& state) {
  const QString text = DeviceFieldText(field, state);
  if (field == DeviceField::VersionText) qtnvno->ShowVersion(text);
  for (const ValueField& shown : kValueFields)
    if (shown.field == field) (this->*shown.edit)->setText(text);
}

// --- What the service procedures ask of the window ---------------------------

uint8_t TForm1::Address() {
  return static_cast<uint8_t>(adres->Value());
}

uint16_t TForm1::EepromAddress() {
  return static_cast<uint16_t>(badres->Value());
}

void TForm1::ShowMessage(std::string_view text) {
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  gate_.RunDialog([&] { dialogs_.Message(shown); });
}

void TForm1::ShowFileError(std::string_view text, const std::string& path, int system_error) {
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QString details = FileFailureDetails(path, system_error);
  gate_.RunDialog([&] { dialogs_.MessageWithDetails(shown, details); });
}

std::string TForm1::ChooseFile(volmar::FileDialog dialog) {
  QString path;
  gate_.RunDialog([&] { path = dialogs_.OpenFile(dialog); });
  return QFile::encodeName(path).toStdString();
}

void TForm1::SetProgress(int percent) {
  ProgressBar1->setValue(percent);
  ProgressBar1->repaint();
}

void TForm1::ShowNvramText(const volmar::ByteText<16>& text) {
  nvram->setText(DecodeFromTerminal(text.View()));
}

}  // namespace volmar
