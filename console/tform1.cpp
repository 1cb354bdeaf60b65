/*
 * Builds the console's window and ties it to the link and the service procedures. A control's
 * signal or a timer's tick passes through gate_ to its handler. What an exchange or a procedure
 * has to show comes back through the overridden LinkListener and Operator functions, which write
 * to the controls in ui or raise a dialog through gate_. The status bar's buttons and shortcuts do
 * not pass the gate: they open the program's other windows directly.
 */
#include "console/tform1.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "console/code_page_1254.h"
#include "console/connection_text.h"
#include "console/failure_details.h"
#include "console/field_text.h"
#include "console/int_spin_field.h"
#include "console/line_monitor/line_monitor_window.h"
#include "console/recording/records_window.h"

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
      line_log_(clock, LineLog::kDefaultCapacity),
      ports_(ports),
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
  // Dereferences the controls in ui, so it has to follow the Build calls above.
  BindHandlers();
  ui.COM->setToolTipsVisible(true);
  connect(ui.COM, &QMenu::aboutToShow, this, &TForm1::ShowComDevices);

  move(212, 114);
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  // Has to follow the resize above, because it adds the bar's height to the window's current
  // height; a later resize to the design's size would take that room from the client area.
  BuildStatusBar();
}

TForm1::~TForm1() {
  // The log goes before the link, whose ports may still tell it of a device.
  link_.set_tap(nullptr);
  // The other windows are destroyed here, while every member of this one still exists; the line
  // monitor, for one, was built on line_log_.
  line_monitor_.reset();
  records_window_.reset();
  station_window_.reset();
  // link_ is a member and outlives this body, so it is detached here; otherwise it could still
  // call a listener whose own part is already being torn down.
  link_.set_listener(nullptr);
}

void TForm1::ShowLineMonitor() {
  if (!line_monitor_) {
    line_monitor_ = std::make_unique<LineMonitorWindow>(line_log_);
    // The program ends with the console's window, open monitor or not.
    line_monitor_->setAttribute(Qt::WA_QuitOnClose, false);
    // Its buttons and scrolling answer while a handler runs.
    gate_.AddOpenWindow(line_monitor_.get());
  }
  // The window is made once and reused, so this also has to bring forward one that is already open
  // behind others.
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
  // Each emission of `signal` runs `handler` through the gate.
  const auto bind = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    // The lambda takes no argument, so the checked state that these signals carry is dropped and
    // one bind serves them all. With this window as the context, Qt ends the connection when the
    // window goes.
    connect(sender, signal, this,
            [this, handler] { gate_.Run([this, handler] { (this->*handler)(); }); });
  };
  const auto triggered = &QAction::triggered;
  const auto clicked = &QAbstractButton::clicked;
  // Check boxes whose handler runs on every change of state, however made.
  const auto toggled = &QCheckBox::toggled;

  bind(ui.SETUP, triggered, &TForm1::SETUPClick);
  bind(ui.br0, triggered, &TForm1::br0Click);
  bind(ui.br1, triggered, &TForm1::br1Click);
  bind(ui.br2, triggered, &TForm1::br2Click);
  bind(ui.br3, triggered, &TForm1::br3Click);
  bind(ui.br4, triggered, &TForm1::br4Click);
  bind(ui.pr1, triggered, &TForm1::pr1Click);
  bind(ui.pr2, triggered, &TForm1::pr2Click);
  bind(ui.comini, triggered, &TForm1::cominiClick);
  bind(ui.NVRAMT, triggered, &TForm1::NVRAMTClick);
  bind(ui.FLASHT, triggered, &TForm1::FLASHTClick);
  bind(ui.RS232T, triggered, &TForm1::RS232TClick);
  bind(ui.TUST, triggered, &TForm1::TUSTClick);
  bind(ui.INIRS232, triggered, &TForm1::INIRS232Click);
  bind(ui.FLASH, triggered, &TForm1::FLASHClick);
  bind(ui.RS232, triggered, &TForm1::RS232Click);

  bind(ui.temiz, clicked, &TForm1::temizClick);
  bind(ui.sioqtn, toggled, &TForm1::sioqtnClick);
  bind(ui.ResetCNTR, clicked, &TForm1::ResetCNTRClick);
  bind(ui.ONAY, clicked, &TForm1::ONAYClick);
  bind(ui.SOR, clicked, &TForm1::SORClick);
  bind(ui.nvramoku, clicked, &TForm1::nvramokuClick);
  bind(ui.nvramyaz, clicked, &TForm1::nvramyazClick);
  bind(ui.eepprint, clicked, &TForm1::EEPPRINTClick);
  bind(ui.FTLCD, clicked, &TForm1::FTLCDClick);
  bind(ui.pcrams, clicked, &TForm1::pcramsClick);
  bind(ui.pcramr, clicked, &TForm1::pcramrClick);
  bind(ui.prm2, clicked, &TForm1::prm2Click);
  bind(ui.qtnmod, toggled, &TForm1::qtnmodClick);

  gate_.AddTick(ui.Timer1, [this] { Timer1Timer(); });
  gate_.AddTick(ui.Timer2, [this] { Timer2Timer(); });
}

void TForm1::Send(uint8_t length) {
  link_.Transact(length, Address());
}

// --- What an exchange shows --------------------------------------------------

void TForm1::StatusChanged(const char* text) {
  ui.STATUS->setText(QString::fromUtf8(text));
}

QStatusBar* TForm1::StatusBarBelowDesign() {
  // Made on the first call, whoever comes first; later calls, such as those from
  // ConnectionChanged, get the same bar.
  if (!connection_bar_) {
    // Below the design, which keeps its size.
    connection_bar_ = statusBar();
    connection_bar_->setObjectName(QStringLiteral("connection_bar"));
    connection_bar_->setSizeGripEnabled(false);
  }
  return connection_bar_;
}

QToolButton* TForm1::AddWindowButton(const char* name, const QString& caption,
                                     const QKeySequence& key, void (TForm1::*open)()) {
  auto* button = new QToolButton(this);
  button->setObjectName(QLatin1String(name));
  button->setText(caption);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setToolTip(tr("%1 (%2)").arg(caption, key.toString(QKeySequence::NativeText)));
  // Permanent widgets are not covered by the bar's temporary messages, so the buttons stay in
  // sight while ConnectionChanged shows its text.
  StatusBarBelowDesign()->addPermanentWidget(button);
  // Never squeezed below its caption, however narrow the bar.
  button->setMinimumSize(button->sizeHint());
  connect(button, &QToolButton::clicked, this, open);
  // The shortcut belongs to the window and not to the button, so it works even while the button is
  // hidden: the function it opens can be called before the button has been shown.
  auto* shortcut = new QShortcut(key, this);
  connect(shortcut, &QShortcut::activated, this, open);
  return button;
}

void TForm1::BuildStatusBar() {
  AddWindowButton("line_monitor_button", tr("Line monitor"), QKeySequence(Qt::CTRL | Qt::Key_L),
                  &TForm1::ShowLineMonitor);
  // Shown once the window keeps records (AttachRecording).
  AddWindowButton("records_button", tr("Records"), QKeySequence(Qt::CTRL | Qt::Key_R),
                  &TForm1::ShowRecordsWindow)
      ->hide();
  // Shown once the window can make slots (AttachStation).
  AddWindowButton("station_button", tr("Station"), QKeySequence(Qt::CTRL | Qt::Key_T),
                  &TForm1::ShowStationWindow)
      ->hide();
  AddWindowButton("about_button", tr("About"), QKeySequence(Qt::Key_F1), &TForm1::ShowAbout);
  // Below the design, which keeps its size whatever the bar shows later.
  QStatusBar* bar = StatusBarBelowDesign();
  bar->setFixedHeight(bar->sizeHint().height());
  // The window grows by just what the bar takes, so the client area keeps its height. With a menu
  // of 22 and a bar of 24, 522 becomes 546 and the client stays at 500.
  resize(width(), height() + bar->height());
}

void TForm1::ShowAbout() {
  const QString text =
      tr("<p><b>VOLMAR50</b> %1: the service and factory-test console for QTN data "
         "terminals.</p>"
         "<p>Qt %2 (built with Qt %3).</p>"
         "<p>VOLMAR50 itself: all rights reserved by its maker. Qt 6 is linked dynamically and "
         "used under the GNU Lesser General Public License version 3; the records use SQLite "
         "(public domain) and libpq (PostgreSQL Licence). The notices of every library "
         "are in /usr/share/doc/volmar50/copyright.</p>")
          .arg(QStringLiteral(VOLMAR_VERSION), QString::fromLatin1(qVersion()),
               QStringLiteral(QT_VERSION_STR));
  // open() returns at once, so the box cannot live on the stack; it is made on the heap and
  // deletes itself when closed.
  auto* box = new QMessageBox(QMessageBox::Information, tr("About VOLMAR50"), text,
                              QMessageBox::Close, this);
  box->setObjectName(QStringLiteral("about_box"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::RichText);
  // Without a loop of its own: the monitoring goes on behind it.
  box->open();
}

void TForm1::ConnectionChanged(const char* port_name, const volmar::ConnectionState& state) {
  // Without a timeout the message stays until another one replaces or clears it.
  StatusBarBelowDesign()->showMessage(ConnectionText(port_name, state));
}

void TForm1::MotorChanged(uint8_t value) {
  ui.Motor->setText(MotorText(value));
}

// Pointers to members let one static table serve the window's own ui. A new entry also needs the
// array size raised here and in the header.
const std::array<TForm1::ValueField, 7> TForm1::kValueFields = {{
    {DeviceField::Counter0, &TForm1Ui::vctr0},
    {DeviceField::Counter1, &TForm1Ui::vctr1},
    {DeviceField::Encoder, &TForm1Ui::venc},
    {DeviceField::DigitalInputs, &TForm1Ui::vdin},
    {DeviceField::KeyCode, &TForm1Ui::vtus},
    {DeviceField::DataText, &TForm1Ui::vveri},
    {DeviceField::ExtDataText, &TForm1Ui::extdat},
}};

void TForm1::DeviceFieldChanged(volmar::DeviceField field, const volmar::DeviceState& state) {
  const QString text = DeviceFieldText(field, state);
  if (field == DeviceField::VersionText) ui.qtnvno->ShowVersion(text);
  // A field that is neither the version nor in the table changes nothing on the window.
  for (const ValueField& shown : kValueFields)
    if (shown.field == field) (ui.*shown.edit)->setText(text);
}

// --- What the service procedures ask of the window ---------------------------

uint8_t TForm1::Address() {
  // The cast keeps the low 8 bits, so the field's range has to stay within 0 to 255: 256 would
  // come out as 0.
  return static_cast<uint8_t>(ui.adres->Value());
}

uint16_t TForm1::EepromAddress() {
  return static_cast<uint16_t>(ui.badres->Value());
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
  // The dialog's answer is written to a local by reference, so RunDialog has to have run the
  // function by the time it returns. An empty path is passed on as an empty string.
  gate_.RunDialog([&] { path = dialogs_.OpenFile(dialog); });
  return QFile::encodeName(path).toStdString();
}

void TForm1::SetProgress(int percent) {
  ui.ProgressBar1->setValue(percent);
  // setValue alone only schedules the drawing; repaint draws at once, so the bar moves even while
  // a procedure keeps the event loop waiting.
  ui.ProgressBar1->repaint();
}

void TForm1::ShowNvramText(const volmar::ByteText<16>& text) {
  // These bytes come from the terminal and go through its own decoding, not through fromUtf8 as
  // the program's messages do.
  ui.nvram->setText(DecodeFromTerminal(text.View()));
}

}  // namespace volmar
