/*
 * Builds the window's controls and keeps them in step with one terminal on the simulated line, the
 * one picked in the selector. Data flows one way on each refresh: a snapshot is copied inside the
 * line access call, then painted into the widgets after that call has returned. Operator actions
 * go the other way, as small closures that run on the terminal inside the access call and are
 * followed by a fresh snapshot. The widgets hold no state of their own that matters, since the
 * next refresh overwrites them from the line. The timer that drives this runs between the show and
 * hide events.
 */
#include "demo/terminal_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "sim/simulated_line.h"
#include "sim/terminal.h"

namespace volmar {

namespace {

using volmar::sim::kDisplayColumns;
using volmar::sim::kDisplayRows;

// What the window shows of a terminal, copied under the line's guard.
struct TerminalSnapshot {
  bool found = false;
  std::array<std::string, kDisplayRows> rows;
  bool output1 = false;
  bool output2 = false;
  // Bit 0 is the input captioned 1, bit 7 the one captioned 8.
  uint8_t inputs = 0;
  bool lively = false;
  int32_t counter0 = 0;
  int32_t counter1 = 0;
  int32_t encoder = 0;
  uint8_t mode = 0;
  std::array<uint8_t, 8> nvram{};
  size_t queued_keys = 0;
  bool no_answer = false;
  bool wrong_crc = false;
  bool setup_mode = false;
};

// Must run inside the line access call, because it reads live terminal state. Everything is
// returned by value, so the result stays usable once the guard is released.
TerminalSnapshot Snapshot(volmar::sim::Terminal& terminal, uint64_t now_us) {
  const volmar::sim::TerminalState& state = terminal.state();
  TerminalSnapshot shot;
  shot.found = true;
  shot.rows = state.display;
  // The scrolling text runs through its row on top of what was written there.
  const std::string scroll = terminal.ScrollWindow(now_us);
  // Scroll rows count from 1: row 1 replaces rows[0]. A row of 0 or beyond the display, or an
  // empty scroll text, leaves the written rows as they are; the check also keeps the index inside
  // the array.
  if (!scroll.empty() && state.scroll.row >= 1 && state.scroll.row <= kDisplayRows)
    shot.rows[state.scroll.row - 1] = scroll;
  shot.output1 = state.output1;
  shot.output2 = state.output2;
  shot.inputs = state.inputs;
  shot.lively = terminal.lively();
  shot.counter0 = state.counter0;
  shot.counter1 = state.counter1;
  shot.encoder = state.encoder;
  shot.mode = state.mode;
  shot.nvram = state.nvram;
  shot.queued_keys = terminal.queued_keys();
  shot.no_answer = terminal.faults().no_answer.active();
  shot.wrong_crc = terminal.faults().wrong_crc.active();
  shot.setup_mode = terminal.faults().setup_mode;
  return shot;
}

// Terminal bytes are Windows-1254; control bytes show as blanks, so whatever
// the console wrote cannot upset the window.
QString ShownText(QStringDecoder& decode, const char* bytes, size_t count, size_t width) {
  // The explicit count carries zero bytes through to the blanking below instead of ending the text
  // at the first one.
  QString text = decode(QByteArrayView(bytes, static_cast<qsizetype>(count)));
  for (QChar& c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(u' ');
  }
  // Pads and, through the last argument, also cuts, so the result has exactly `width` characters:
  // 3 bytes at width 8 gain 5 trailing blanks. Constant lengths keep the fixed-font rows from
  // resizing.
  return text.leftJustified(static_cast<qsizetype>(width), u' ', true);
}

// Left to itself, QLabel guesses whether a text is rich text; bytes from a terminal that look like
// markup would then be rendered instead of shown.
QLabel* PlainLabel(const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Starts without a tooltip, so the first call of Light finds a difference and gives the lamp its
// colour.
QLabel* Lamp() {
  auto* lamp = new QLabel;
  lamp->setFixedSize(16, 16);
  return lamp;
}

// The tooltip doubles as the lamp's remembered state, so nothing else may set it.
void Light(QLabel* lamp, bool on) {
  const QString state = on ? TerminalWindow::tr("on") : TerminalWindow::tr("off");
  // A style sheet costs a restyle: set it only when the lamp changes.
  if (lamp->toolTip() == state) return;
  lamp->setToolTip(state);
  lamp->setStyleSheet(on ? QStringLiteral("background:#ffb000; border:1px solid #805800; "
                                          "border-radius:8px;")
                         : QStringLiteral("background:#4a4a4a; border:1px solid #2a2a2a; "
                                          "border-radius:8px;"));
}

QCheckBox* FaultBox(const QString& caption, const QString& tip) {
  auto* box = new QCheckBox(caption);
  box->setToolTip(tip);
  return box;
}

}  // namespace

// The order counts: Refresh writes to every control, so it may run only after the four Build calls
// have filled the widget pointers.
TerminalWindow::TerminalWindow(LineAccess access, QWidget* parent)
    : QWidget(parent, Qt::Window), access_(std::move(access)) {
  setObjectName(QStringLiteral("SimulatedTerminal"));
  setWindowTitle(tr("Simulated terminal"));
  // The console's own font, so the two windows sit well side by side.
  setFont(QFont(QStringLiteral("Sans Serif"), 8));

  terminal_selector = new QComboBox;
  access_([this](volmar::sim::SimulatedLine& line, uint64_t) {
    for (const auto& [address, terminal] : line.terminals())
      terminal_selector->addItem(QStringLiteral("QTN %1").arg(address), address);
  });
  // Connected after the selector is filled: adding the first item moves the index from -1 to 0,
  // and the signal would run Refresh while the labels are still null.
  connect(terminal_selector, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });

  auto* header = new QHBoxLayout;
  header->addWidget(PlainLabel(tr("Terminal")));
  header->addWidget(terminal_selector);
  header->addStretch();
  line_monitor = new QPushButton(tr("Line monitor"));
  line_monitor->setToolTip(tr("Every frame between the console and the terminals"));
  header->addWidget(line_monitor);

  auto* grid = new QGridLayout;
  grid->addWidget(BuildDisplay(), 0, 0, Qt::AlignTop);
  grid->addWidget(BuildKeypad(), 0, 1, Qt::AlignTop);
  grid->addWidget(BuildValues(), 1, 0, Qt::AlignTop);
  grid->addWidget(BuildFaults(), 1, 1, Qt::AlignTop);
  // An empty third row takes the spare height, so the groups stay together at the top.
  grid->setRowStretch(2, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addLayout(grid);

  // Created stopped; showEvent starts it.
  refresh_timer = new QTimer(this);
  refresh_timer->setInterval(kRefreshMs);
  connect(refresh_timer, &QTimer::timeout, this, [this] { Refresh(); });
  Refresh();
}

void TerminalWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Refreshes at once, since the timer's first tick comes a full interval later.
  Refresh();
  refresh_timer->start();
}

void TerminalWindow::hideEvent(QHideEvent* event) {
  refresh_timer->stop();
  QWidget::hideEvent(event);
}

QWidget* TerminalWindow::BuildDisplay() {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("display"));
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Sunken);
  frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The frame is matched by its object name because QLabel is itself a QFrame: a bare QFrame rule
  // would reach the row labels too. The name here must equal the one set above.
  frame->setStyleSheet(
      QStringLiteral("QFrame#display { background:#1d2a16; }"
                     "QLabel { color:#c6f07a; background:transparent; }"));
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(12);
  auto* rows = new QVBoxLayout(frame);
  rows->setSpacing(0);
  rows->setContentsMargins(10, 8, 10, 8);
  for (size_t i = 0; i < display_rows.size(); ++i) {
    display_rows[i] = PlainLabel();
    display_rows[i]->setObjectName(QStringLiteral("row%1").arg(i + 1));
    display_rows[i]->setFont(font);
    rows->addWidget(display_rows[i]);
  }
  return frame;
}

QWidget* TerminalWindow::BuildValues() {
  auto* group = new QGroupBox(tr("Inputs and outputs"));
  auto* grid = new QGridLayout(group);

  output1_lamp = Lamp();
  output2_lamp = Lamp();
  auto* outputs = new QHBoxLayout;
  outputs->addWidget(output1_lamp);
  outputs->addWidget(PlainLabel(QStringLiteral("1")));
  outputs->addSpacing(12);
  outputs->addWidget(output2_lamp);
  outputs->addWidget(PlainLabel(QStringLiteral("2")));
  outputs->addStretch();
  grid->addWidget(PlainLabel(QStringLiteral("DOUT")), 0, 0);
  grid->addLayout(outputs, 0, 1);

  auto* inputs = new QGridLayout;
  inputs->setHorizontalSpacing(4);
  inputs->setVerticalSpacing(2);
  for (size_t bit = 0; bit < input_switches.size(); ++bit) {
    QCheckBox* box = new QCheckBox(QString::number(bit + 1));
    box->setToolTip(tr("Digital input %1 (bit %2)").arg(bit + 1).arg(bit));
    // Listens to clicked, not toggled: setChecked in Refresh emits toggled but not clicked. With
    // toggled, an input that moves by itself would call SetInput on the next refresh and stop the
    // movement.
    connect(box, &QCheckBox::clicked, this,
            [this, bit](bool on) { SetInput(static_cast<int>(bit), on); });
    input_switches[bit] = box;
    // Four switches to a line: bit 5, captioned 6, lands in row 1, column 1.
    inputs->addWidget(box, static_cast<int>(bit / 4), static_cast<int>(bit % 4));
  }
  grid->addWidget(PlainLabel(QStringLiteral("DIN")), 1, 0);
  grid->addLayout(inputs, 1, 1);

  moving_values = new QCheckBox(tr("Values move by themselves"));
  moving_values->setToolTip(
      tr("Counters, encoder and inputs change with time; flipping an input stops them"));
  connect(moving_values, &QCheckBox::clicked, this, [this](bool on) {
    Change(
        [on](volmar::sim::Terminal& terminal, uint64_t now_us) { terminal.SetLively(on, now_us); });
  });
  grid->addWidget(moving_values, 2, 0, 1, 2);

  // Takes the member pointer by reference, so one call both creates the value label and stores it
  // for Refresh.
  const auto row = [grid](int at, const QString& caption, QLabel*& value) {
    value = PlainLabel();
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(PlainLabel(caption), at, 0);
    grid->addWidget(value, at, 1);
  };
  row(3, QStringLiteral("CTR0"), counter0);
  row(4, QStringLiteral("CTR1"), counter1);
  row(5, QStringLiteral("ENC"), encoder);
  row(6, tr("Mode"), mode);
  row(7, QStringLiteral("NVRAM"), nvram);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* TerminalWindow::BuildKeypad() {
  auto* group = new QGroupBox(tr("Keypad"));
  auto* layout = new QVBoxLayout(group);
  auto* grid = new QGridLayout;
  grid->setSpacing(3);
  for (size_t i = 0; i < kTerminalKeys.size(); ++i) {
    const TerminalKey& key = kTerminalKeys[i];
    auto* button = new QPushButton(QString::fromUtf8(key.caption));
    button->setToolTip(tr("Key code %1").arg(key.code));
    // Narrower than a dialog button, as on the terminal's membrane.
    button->setFixedWidth(54);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    const uint8_t code = key.code;
    connect(button, &QPushButton::clicked, this, [this, code] {
      Change([code](volmar::sim::Terminal& terminal, uint64_t) { terminal.PressKey(code); });
    });
    key_buttons[i] = button;
    grid->addWidget(button, key.row, key.column);
  }
  layout->addLayout(grid);
  queued_keys = PlainLabel();
  layout->addWidget(queued_keys);
  return group;
}

QWidget* TerminalWindow::BuildFaults() {
  auto* group = new QGroupBox(tr("Faults"));
  auto* layout = new QVBoxLayout(group);
  no_answer = FaultBox(tr("No answer"), tr("The terminal hears nothing and does not answer"));
  wrong_crc = FaultBox(tr("Wrong CRC"), tr("Every reply carries a wrong CRC in its record area"));
  setup_mode = FaultBox(tr("Setup mode"), tr("The terminal answers everything with status 1"));
  // The fault lives in the terminal, not in the box, so choosing another terminal shows that one's
  // own faults.
  connect(no_answer, &QCheckBox::clicked, this, [this](bool on) {
    Change([on](volmar::sim::Terminal& terminal, uint64_t) {
      on ? terminal.faults().no_answer.Always() : terminal.faults().no_answer.Off();
    });
  });
  connect(wrong_crc, &QCheckBox::clicked, this, [this](bool on) {
    Change([on](volmar::sim::Terminal& terminal, uint64_t) {
      on ? terminal.faults().wrong_crc.Always() : terminal.faults().wrong_crc.Off();
    });
  });
  connect(setup_mode, &QCheckBox::clicked, this, [this](bool on) {
    Change([on](volmar::sim::Terminal& terminal, uint64_t) { terminal.faults().setup_mode = on; });
  });
  layout->addWidget(no_answer);
  layout->addWidget(wrong_crc);
  layout->addWidget(setup_mode);
  return group;
}

uint8_t TerminalWindow::ShownAddress() const {
  // With an empty selector the data is invalid and converts to 0.
  return static_cast<uint8_t>(terminal_selector->currentData().toUInt());
}

// Refresh comes after the access call has returned because it makes an access call of its own;
// nested, it could block on a guard that is not re-entrant.
void TerminalWindow::Change(
    const std::function<void(volmar::sim::Terminal&, uint64_t now_us)>& change) {
  const uint8_t address = ShownAddress();
  access_([&](volmar::sim::SimulatedLine& line, uint64_t now_us) {
    // With no terminal at the address the change is dropped.
    if (volmar::sim::Terminal* terminal = line.FindTerminal(address)) change(*terminal, now_us);
  });
  Refresh();
}

void TerminalWindow::SetInput(int bit, bool on) {
  Change([bit, on](volmar::sim::Terminal& terminal, uint64_t now_us) {
    // An input set by hand must stay as set.
    terminal.SetLively(false, now_us);
    // For bit 2 the mask is 0x04: inputs 0x09 become 0x0D when switched on, and 0x0D goes back to
    // 0x09 when switched off. The other inputs keep their values.
    const auto mask = static_cast<uint8_t>(1u << bit);
    uint8_t& inputs = terminal.state().inputs;
    inputs = static_cast<uint8_t>(on ? inputs | mask : inputs & ~mask);
  });
}

void TerminalWindow::Refresh() {
  const uint8_t address = ShownAddress();
  // If no terminal has the address, these defaults are what gets painted: blank rows, dark lamps
  // and zeros.
  TerminalSnapshot shot;
  access_([&](volmar::sim::SimulatedLine& line, uint64_t now_us) {
    if (volmar::sim::Terminal* terminal = line.FindTerminal(address))
      shot = Snapshot(*terminal, now_us);
  });

  // One byte is one character in this code page: the decoder carries nothing
  // from one text to the next.
  QStringDecoder decode("windows-1254");
  // Indexes the snapshot by the number of labels, so the label array must not be longer than
  // kDisplayRows.
  for (size_t i = 0; i < display_rows.size(); ++i)
    display_rows[i]->setText(
        ShownText(decode, shot.rows[i].data(), shot.rows[i].size(), kDisplayColumns));
  Light(output1_lamp, shot.output1);
  Light(output2_lamp, shot.output2);
  // The shift binds before the mask: inputs of 5 check the switches captioned 1 and 3.
  for (size_t bit = 0; bit < input_switches.size(); ++bit)
    input_switches[bit]->setChecked((shot.inputs >> bit & 1u) != 0);
  moving_values->setChecked(shot.lively);
  counter0->setText(QString::number(shot.counter0));
  counter1->setText(QString::number(shot.counter1));
  encoder->setText(QString::number(shot.encoder));
  mode->setText(QString::number(shot.mode));
  const auto* nvram_bytes = reinterpret_cast<const char*>(shot.nvram.data());
  // Count and width are both the array size, so zero bytes appear as blanks and the text keeps its
  // eight characters.
  nvram->setText(ShownText(decode, nvram_bytes, shot.nvram.size(), shot.nvram.size()));
  queued_keys->setText(tr("Keys waiting: %1").arg(shot.queued_keys));
  no_answer->setChecked(shot.no_answer);
  wrong_crc->setChecked(shot.wrong_crc);
  setup_mode->setChecked(shot.setup_mode);
}

}  // namespace volmar
