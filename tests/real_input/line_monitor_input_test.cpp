// The line monitor as a technician meets it: opened after the fault, paused
// while the line runs, filtered for what went wrong; and the status bar's
// buttons that open the program's windows. Clicked and typed through the X
// server while the console's loop runs.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <memory>

#include "console/line_monitor/line_filter_bar.h"
#include "console/line_monitor/line_monitor_window.h"
#include "console/recording/records_window.h"
#include "console/recording/window_recording.h"
#include "tests/real_input/real_input_fixture.h"
#include "tests/support/records_fixture.h"

namespace volmar::testing {
namespace {

class LineMonitorInputTest : public RealInputTest {
 protected:
  QToolButton* StatusButton(const char* name) {
    return form.findChild<QToolButton*>(QLatin1String(name));
  }
  // The monitor's rows shown through its filter, each its verdict cell.
  std::vector<QString> VerdictsShown() {
    std::vector<QString> verdicts;
    const LineFilter& filter = form.line_monitor()->filter();
    for (int row = 0; row < filter.rowCount(); ++row)
      verdicts.push_back(
          filter.index(row, static_cast<int>(LineColumn::Verdict)).data().toString());
    return verdicts;
  }
  // There is no window manager: a window opened over the console would
  // take the clicks meant for it.
  static void BelowTheConsole(QWidget* window) { window->setGeometry(0, 720, 1200, 280); }
  // Request rows the log holds.
  size_t RequestRows() {
    size_t requests = 0;
    const LineLog& log = form.line_log();
    for (uint64_t number = log.first(); number < log.end(); ++number)
      requests += log.Row(number)->kind == LineRowKind::Request ? 1 : 0;
    return requests;
  }
};

// The technician saw a fault, then opened the monitor: the fault is there,
// marked, and the filter finds it.
TEST_F(LineMonitorInputTest, AFaultBeforeTheMonitorIsOpenedIsInItMarked) {
  SetUpLine(form.ui.br3);
  server.WithLine([](sim::SimulatedLine& line) { line.terminal(1).faults().wrong_crc.Times(1); });
  ASSERT_TRUE(Operate([&](XOperator& technician) { technician.Click(Centre(form.ui.SOR)); }));
  ASSERT_TRUE(TurnUntil([&] { return form.ui.STATUS->text() == "Tamam"; }, 10000));
  ASSERT_EQ(form.line_monitor(), nullptr);

  QToolButton* open = StatusButton("line_monitor_button");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(Operate([&](XOperator& technician) { technician.Click(Centre(open)); }));
  ASSERT_TRUE(TurnUntil([&] { return form.line_monitor() && form.line_monitor()->isVisible(); }));
  LineMonitorWindow& monitor = *form.line_monitor();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
  EXPECT_EQ(VerdictsShown(),
            (std::vector<QString>{"", "rejected: bad CRC", "", "accepted: Tamam"}));
  const QModelIndex bad = monitor.model().index(1, static_cast<int>(LineColumn::Verdict));
  EXPECT_TRUE(bad.data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(bad.data(Qt::DecorationRole).isNull());
  EXPECT_FALSE(monitor.model().index(3, 0).data(Qt::BackgroundRole).isValid());

  QLineEdit* find = monitor.filter_bar->text;
  ASSERT_TRUE(Operate([&](XOperator& technician) {
    technician.Focus(monitor.winId());
    technician.Click(Centre(find));
    technician.Type("bad crc");
  }));
  ASSERT_TRUE(TurnUntil([&] { return monitor.filter().rowCount() == 1; }, 10000))
      << monitor.filter().rowCount();
  EXPECT_EQ(VerdictsShown(), (std::vector<QString>{"rejected: bad CRC"}));
}

// Pause with "Tara" running: the table stands still, the line goes on being
// recorded, and after the pause every frame the terminal heard is a row.
TEST_F(LineMonitorInputTest, PauseWhileTheLineRunsThenResumeLosesNothing) {
  SetUpLine(form.ui.br4);
  form.ShowLineMonitor();
  LineMonitorWindow& monitor = *form.line_monitor();
  BelowTheConsole(&monitor);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
  ASSERT_TRUE(Operate([&](XOperator& technician) {
    technician.Click(Centre(form.ui.sioqtn));
    ASSERT_TRUE(MorePolls(5));
    technician.Focus(monitor.winId());
    technician.Click(Centre(monitor.pause));
  }));
  ASSERT_TRUE(TurnUntil([&] { return monitor.model().paused(); }));
  const int frozen = monitor.model().rowCount();
  ASSERT_TRUE(Operate([&](XOperator&) { ASSERT_TRUE(MorePolls(10)); }));
  TurnFor(3 * LineMonitorWindow::kRefreshMs);
  EXPECT_EQ(monitor.model().rowCount(), frozen);
  EXPECT_GT(monitor.model().waiting(), 0u);

  ASSERT_TRUE(Operate([&](XOperator& technician) {
    technician.Click(Centre(monitor.pause));
    technician.Focus(FormWindow());
    technician.Click(Centre(form.ui.sioqtn));
  }));
  ASSERT_TRUE(TurnUntil([&] { return !form.ui.sioqtn->isChecked() && !monitor.model().paused(); }));
  TurnFor(3 * LineMonitorWindow::kRefreshMs);
  EXPECT_EQ(monitor.model().dropped(), 0u);
  EXPECT_EQ(monitor.model().waiting(), 0u);
  EXPECT_EQ(static_cast<uint64_t>(monitor.model().rowCount()), form.line_log().size());
  EXPECT_EQ(RequestRows(), Heard().size());
}

TEST_F(LineMonitorInputTest, TheStatusBarsButtonsOpenTheirWindows) {
  ScratchDataHome home;
  WindowRecording recording(records::RecorderOptions{});
  form.AttachRecording(&recording);
  struct Case {
    const char* button;
    const char* tooltip;
    std::function<QWidget*()> window;
  };
  const std::vector<Case> cases = {
      {"line_monitor_button", "Line monitor (Ctrl+L)", [&] { return form.line_monitor(); }},
      {"records_button", "Records (Ctrl+R)", [&]() -> QWidget* { return form.records_window(); }},
      {"about_button", "About (F1)",
       [&]() -> QWidget* { return form.findChild<QMessageBox*>(QStringLiteral("about_box")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    QToolButton* button = StatusButton(c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), c.tooltip);
    ASSERT_TRUE(Operate([&](XOperator& technician) {
      technician.Focus(FormWindow());
      technician.Click(Centre(button));
    }));
    ASSERT_TRUE(TurnUntil([&] { return c.window() != nullptr && c.window()->isVisible(); }, 10000));
    if (c.window()->isWindow() && c.window()->parent() == nullptr) BelowTheConsole(c.window());
  }
  auto* about = form.findChild<QMessageBox*>(QStringLiteral("about_box"));
  EXPECT_TRUE(about->text().contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())));
  EXPECT_TRUE(about->text().contains(QStringLiteral("GNU Lesser General Public License")));
  about->close();
}

}  // namespace
}  // namespace volmar::testing
