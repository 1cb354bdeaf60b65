// The device behind "com1:" unplugged and plugged in again while the console
// monitors a terminal through it, on real time over pseudo-terminals: the
// path is a symlink that goes with the far side and comes back to a new
// pseudo-terminal. Timings allow for a slow, busy machine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "console/event_loop_clock.h"
#include "link/port/posix_port.h"
#include "tests/support/console_fixture.h"
#include "tests/support/unpluggable_terminal.h"

namespace volmar::testing {
namespace {

class Unplug : public ::testing::Test {
 protected:
  Unplug() {
    if (!device.ok()) return;
    ports = std::make_unique<volmar::PosixPortProvider>(
        std::map<std::string, std::string, std::less<>>{{"com1:", device.path()},
                                                        {"com2:", "/dev/volmar-no-such-port"}},
        clock);
    form = std::make_unique<TForm1>(clock, *ports, dialogs);
    form->ui.br4->trigger();  // 115200 baud, 50 ms reply wait
    form->ui.comini->trigger();
  }

  QString Told() {
    const auto* bar = form->findChild<QStatusBar*>(QStringLiteral("connection_bar"));
    return bar ? bar->currentMessage() : QString();
  }

  EventLoopClock clock;
  UnpluggableTerminal device;
  std::unique_ptr<volmar::PosixPortProvider> ports;
  ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;
};

TEST_F(Unplug, MonitoringGoesOnWhenTheDeviceIsBackWithoutAClick) {
  ASSERT_TRUE(device.ok());
  ASSERT_EQ(dialogs.messages, std::vector<QString>{"com1: Portu Koşullandı..."});
  const QString path = QString::fromStdString(device.path());
  form->ui.sioqtn->setChecked(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return device.CycleCommandsHeard().size() >= 6; }, 20000));
  EXPECT_EQ(form->ui.STATUS->text(), "Tamam");
  EXPECT_EQ(Told(), "");
  const std::vector<uint8_t> before = device.CycleCommandsHeard();

  device.Unplug();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ui.STATUS->text() == "iletişim hatası"; }, 20000));
  EXPECT_EQ(Told(),
            "com1: " + path + " is gone (Input/output error). Looking for it every second.");
  // Gone for a while: every exchange fails as on a silent line, and is counted.
  const int32_t failed_at_loss = form->link().LinkCounters.HPS;
  QTest::qWait(1500);
  EXPECT_GT(form->link().LinkCounters.HPS, failed_at_loss);
  EXPECT_EQ(form->ui.STATUS->text(), "iletişim hatası");

  device.Plug();
  QElapsedTimer back;
  back.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ui.STATUS->text() == "Tamam"; }, 20000));
  const qint64 resumed_ms = back.elapsed();
  RecordProperty("resumed_ms", static_cast<int>(resumed_ms));
  // A try a second, then the cycle's next exchange.
  EXPECT_LT(resumed_ms, 5000);
  EXPECT_EQ(Told(), "com1: " + path + " is back and set up as before.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return device.CycleCommandsHeard().size() >= 6; }, 20000));
  form->ui.sioqtn->setChecked(false);

  EXPECT_TRUE(WholeCyclesEachExchangeOnce(before)) << ::testing::PrintToString(before);
  const std::vector<uint8_t> after = device.CycleCommandsHeard();
  EXPECT_TRUE(WholeCyclesEachExchangeOnce(after)) << ::testing::PrintToString(after);
  EXPECT_TRUE(dialogs.messages.size() == 1) << "no box while the device was away";
}

}  // namespace
}  // namespace volmar::testing
