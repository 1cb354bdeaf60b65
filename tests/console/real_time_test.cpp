// The production set-up end to end: the window on EventLoopClock with POSIX
// ports, talking to simulated terminals behind pseudo-terminals, with real
// timers. Real time: the checks allow for a slow, busy machine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "console/event_loop_clock.h"
#include "link/port/posix_port.h"
#include "sim/pty_server.h"
#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

class RealTimeTest : public ::testing::Test {
 protected:
  RealTimeTest() {
    if (!server.ok()) return;
    ports = std::make_unique<volmar::PosixPortProvider>(
        std::map<std::string, std::string, std::less<>>{{"com1:", server.MainPath()},
                                                        {"com2:", server.AuxPath()}},
        clock);
    form = std::make_unique<TForm1>(clock, *ports, dialogs);
    form->ui.comini->trigger();
  }

  std::vector<volmar::sim::Request> Heard() {
    return server.WithLine([](volmar::sim::SimulatedLine& line) { return line.Requests(); });
  }

  EventLoopClock clock;
  volmar::sim::PtyServer server;
  std::unique_ptr<volmar::PosixPortProvider> ports;
  ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;
};

TEST_F(RealTimeTest, MonitorsATerminalOverAPseudoTerminal) {
  ASSERT_TRUE(server.ok());
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"com1: Portu Koşullandı..."});
  form->ui.ONAY->click();
  EXPECT_EQ(form->ui.STATUS->text(), "Tamam");

  form->ui.sioqtn->setChecked(true);
  QTest::qWait(1500);
  form->ui.sioqtn->setChecked(false);

  // Whole cycles, one after the other; no exchange of one inside another.
  std::vector<uint8_t> commands;
  for (const auto& request : Heard())
    if (request.payload.at(0) != 99) commands.push_back(request.payload.at(0));
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(commands.front(), 54);
  commands.erase(commands.begin());
  ASSERT_EQ(commands.size() % 3, 0u);
  for (size_t i = 0; i < commands.size(); i += 3)
    EXPECT_EQ((Bytes{commands[i], commands[i + 1], commands[i + 2]}), (Bytes{70, 89, 12}));
  EXPECT_EQ(form->ui.vhps->text(), "0");
}

TEST_F(RealTimeTest, ALongExchangeKeepsTheEventLoopTurningButRunsNothingInside) {
  ASSERT_TRUE(server.ok());
  form->show();
  form->ui.sioqtn->setChecked(true);
  form->ui.buzunluk->SetValue(600);

  bool loop_turned = false;
  QTimer::singleShot(150, [&] {
    loop_turned = true;
    QTest::mouseClick(form->ui.ONAY, Qt::LeftButton);  // waits: a handler runs
  });
  size_t heard_during = 0;
  QTimer::singleShot(450, [&] { heard_during = Heard().size(); });
  const size_t before = Heard().size();
  form->ui.eepprint->click();  // waits 650 ms for its reply
  EXPECT_TRUE(loop_turned);
  EXPECT_EQ(heard_during, before + 1);

  // Then the click, once, and the tick that fell due meanwhile, once.
  QTest::qWait(200);
  form->ui.sioqtn->setChecked(false);
  const std::vector<volmar::sim::Request> after = Heard();
  ASSERT_GE(after.size(), before + 5);
  EXPECT_EQ(after[before].payload.at(0), 115);
  EXPECT_EQ(after[before + 1].payload.at(0), 54);
  EXPECT_EQ(after[before + 2].payload.at(0), 70);
  size_t confirms = 0;
  for (const auto& request : after) confirms += request.payload.at(0) == 54 ? 1 : 0;
  EXPECT_EQ(confirms, 1u);
}

}  // namespace
}  // namespace volmar::testing
