// What the console's window adds around its design, so that every window of
// the program is found without being told: the status bar's buttons with
// their shortcuts, and the devices behind "Com1" and "Com2" in the COM menu.
// The menu bar itself stays as designed.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "console/line_monitor/line_monitor_window.h"
#include "console/tform1.h"
#include "link/port/posix_port.h"
#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

class WindowButtonsTest : public ::testing::Test {
 protected:
  VirtualClock time;
  // Never opened here: the COM menu only tells the mapped paths.
  PosixPortProvider ports{{{"com1:", "/dev/volmar-test-line"}}, time};
  ScriptedDialogs dialogs;
  TForm1 form{time, ports, dialogs};
};

TEST_F(WindowButtonsTest, TheComMenuTellsTheDeviceBehindEachPort) {
  emit form.ui.COM->aboutToShow();
  EXPECT_TRUE(form.ui.COM->toolTipsVisible());
  EXPECT_EQ(form.ui.pr1->toolTip(), "com1:\nDevice: /dev/volmar-test-line");
  EXPECT_EQ(form.ui.pr1->statusTip(), "com1: is /dev/volmar-test-line");
  EXPECT_EQ(form.ui.pr2->toolTip(), "com2: finds no serial port now");
  // The captions stay as designed.
  EXPECT_EQ(form.ui.pr1->text(), "Com1");
  EXPECT_EQ(form.ui.pr2->text(), "Com2");
}

TEST_F(WindowButtonsTest, TheMenuBarKeepsItsFiveItemsWithoutMnemonics) {
  QStringList captions;
  for (const QAction* item : form.menuBar()->actions()) captions << item->text();
  EXPECT_EQ(captions, QStringList({"SETUP", "COM", "TEST", "FLASH", "RS232"}));
}

TEST_F(WindowButtonsTest, EachButtonTellsItsShortcutAndOpensItsWindow) {
  auto* monitor = form.findChild<QToolButton*>(QStringLiteral("line_monitor_button"));
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->text(), "Line monitor");
  EXPECT_EQ(monitor->toolTip(), "Line monitor (Ctrl+L)");
  monitor->click();
  ASSERT_NE(form.line_monitor(), nullptr);
  EXPECT_TRUE(form.line_monitor()->isVisible());
  auto* about = form.findChild<QToolButton*>(QStringLiteral("about_button"));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->toolTip(), "About (F1)");
  // No Records window without records: its button waits hidden.
  auto* records = form.findChild<QToolButton*>(QStringLiteral("records_button"));
  ASSERT_NE(records, nullptr);
  EXPECT_TRUE(records->isHidden());
  EXPECT_EQ(records->toolTip(), "Records (Ctrl+R)");
}

}  // namespace
}  // namespace volmar::testing
