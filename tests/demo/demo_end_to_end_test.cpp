// The demo as a technician uses it, over its pseudo-terminals on real time:
// the console set up on "com1:", one monitoring cycle, the NVRAM test, the
// RS232 loop test through "com2:" and the keypad test passed by clicking the
// simulated terminal's keys. The procedures' own waits are generous, so the
// checks wait for outcomes rather than for moments.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "console/event_loop_clock.h"
#include "console/line_monitor/line_monitor_window.h"
#include "console/operator_dialogs.h"
#include "console/tform1.h"
#include "demo/demo_windows.h"
#include "demo/demo_wiring.h"
#include "demo/terminal_window.h"
#include "link/port/posix_port.h"
#include "tests/support/bytes.h"
#include "tests/support/qt_print.h"

namespace volmar::testing {
namespace {

// The operator reads every message box and closes it at once.
class RecordingDialogs final : public OperatorDialogs {
 public:
  void Message(const QString& text) override { messages.push_back(text); }
  QString OpenFile(volmar::FileDialog) override { return {}; }

  std::vector<QString> messages;
};

class DemoEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wiring.ok()) << "no pseudo-terminals";
    form.gate().AddOpenWindow(terminal);
    form.show();
    terminal->show();
    form.ui.comini->trigger();
    ASSERT_EQ(dialogs.messages, std::vector<QString>{"com1: Portu Koşullandı..."});
  }

  // Requests to terminal 1 heard from `from` on, without the version queries
  // that the console's 5-second timer slips in between.
  std::vector<Bytes> HeardFrom(size_t from) {
    return wiring.server().WithLine([from](volmar::sim::SimulatedLine& line) {
      std::vector<Bytes> heard;
      const auto& requests = line.Requests();
      for (size_t i = from; i < requests.size(); ++i) {
        if (requests[i].address == 1 && requests[i].payload.at(0) != 99)
          heard.push_back(requests[i].payload);
      }
      return heard;
    });
  }
  size_t RequestCount() {
    return wiring.server().WithLine(
        [](volmar::sim::SimulatedLine& line) { return line.Requests().size(); });
  }

  DemoWiring wiring;
  EventLoopClock clock;
  volmar::PosixPortProvider ports{wiring.PortDevices(), clock};
  RecordingDialogs dialogs;
  TForm1 form{clock, ports, dialogs};
  TerminalWindow* terminal = new TerminalWindow(wiring.Access(), &form);
};

// The terminal window's button opens the console's line monitor, which
// follows the line on its own refresh timer.
TEST_F(DemoEndToEnd, TheLineMonitorFromTheTerminalWindowShowsTheExchanges) {
  ShowDemoWindows(form, *terminal);
  terminal->line_monitor->click();
  LineMonitorWindow* monitor = form.line_monitor();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isVisible());

  form.ui.SOR->click();
  const auto row_of_query = [&](const QString& direction) {
    const LineMonitorModel& model = monitor->model();
    for (int row = 0; row < model.rowCount(); ++row) {
      if (model.index(row, int(LineColumn::Command)).data() == "57 query" &&
          model.index(row, int(LineColumn::Direction)).data() == direction)
        return row;
    }
    return -1;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return row_of_query("in") >= 0; }, 2000));
  const LineMonitorModel& model = monitor->model();
  EXPECT_EQ(model.index(row_of_query("out"), int(LineColumn::Bytes)).data(),
            "AA 01 FE 04 FB 39 02 04 00 AF 9C");
  EXPECT_EQ(model.index(row_of_query("in"), int(LineColumn::Verdict)).data(), "accepted: Tamam");
}

TEST_F(DemoEndToEnd, MonitoringNvramTestAndRs232LoopTest) {
  // "Tara": the first cycle comes 400 ms after checking; it ends with the
  // statistics line on the terminal's display.
  const size_t from = RequestCount();
  form.ui.sioqtn->setChecked(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return HeardFrom(from).size() >= 3; }, 5000));
  form.ui.sioqtn->setChecked(false);

  const std::vector<Bytes> cycle = HeardFrom(from);
  EXPECT_EQ(cycle.at(0), Bytes{70});
  EXPECT_EQ(cycle.at(1), Bytes{89});
  const QString statistics =
      QStringLiteral("%1 / %2 / %3")
          .arg(form.ui.vps->text(), form.ui.vtps->text(), form.ui.vhps->text())
          .leftJustified(20, u' ', true);
  Bytes line{12, 1};
  for (QChar c : statistics) line.push_back(static_cast<uint8_t>(c.unicode()));
  EXPECT_EQ(cycle.at(2), line);
  EXPECT_EQ(form.ui.vps->text(), "2");
  EXPECT_EQ(form.ui.STATUS->text(), "Tamam");
  for (QLineEdit* field : {form.ui.vdin, form.ui.vctr0, form.ui.vctr1, form.ui.venc}) {
    bool number = false;
    field->text().toInt(&number);
    EXPECT_TRUE(number) << field->objectName().toStdString() << ": " << field->text().toStdString();
  }
  terminal->Refresh();
  EXPECT_EQ(terminal->display_rows[0]->text(), statistics);

  dialogs.messages.clear();
  form.ui.NVRAMT->trigger();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"NVRAM Test Tamam!"});

  dialogs.messages.clear();
  form.ui.INIRS232->trigger();
  ASSERT_EQ(dialogs.messages, std::vector<QString>{"com2: Portu Koşullandı..."});
  dialogs.messages.clear();
  form.ui.RS232T->trigger();
  EXPECT_EQ(dialogs.messages,
            (std::vector<QString>{"QTN RS232 Gönderme Tamam!", "QTNRS232 Okuma Tamam!"}));
}

TEST_F(DemoEndToEnd, KeypadTestPassedByClickingTheTerminalsKeys) {
  const std::vector<QString> order{"F1",  "F2", "F3",  "F4",    "F5",  "↑",      "↓",    "←", "→",
                                   "1",   "2",  "3",   "4",     "5",   "6",      "7",    "8", "9",
                                   "+/-", "0",  "./,", "iPTAL", "SiL", "BOSLUK", "GiRiS"};
  // The operator clicks while the test waits for its first key: the keypad
  // takes clicks while the console's window is busy.
  QTimer::singleShot(300, terminal, [&] {
    for (const QString& caption : order) {
      for (QPushButton* button : terminal->key_buttons)
        if (button->text() == caption) QTest::mouseClick(button, Qt::LeftButton);
    }
  });
  // Should the clicks not arrive, the terminal falls silent and the test
  // ends rather than wait for ever.
  QTimer::singleShot(15000, terminal, [this] {
    wiring.server().WithLine([](volmar::sim::SimulatedLine& line) {
      line.terminal(DemoWiring::kFirstTerminal).faults().no_answer.Always();
    });
  });
  dialogs.messages.clear();
  form.ui.TUST->trigger();

  EXPECT_EQ(dialogs.messages, std::vector<QString>{"VOLMAR TEST İŞLEMİ BİTTİ"});
  terminal->Refresh();
  EXPECT_EQ(terminal->display_rows[0]->text(), "test islemi bitti   ");
  EXPECT_EQ(terminal->queued_keys->text(), "Keys waiting: 0");
}

}  // namespace
}  // namespace volmar::testing
