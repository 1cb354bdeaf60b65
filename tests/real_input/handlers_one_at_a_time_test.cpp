// No two handlers run at once, and waiting input keeps its order, even where
// a loop of its own turns on top of the window's: a handler's message box as
// it hides, and a context menu opened by input handed back.
#include <QLineEdit>
#include <QMenu>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "console/int_spin_field.h"
#include "tests/real_input/real_input_fixture.h"
#include "tests/real_input/shown_watch.h"

namespace volmar::testing {
namespace {

// From the operator's thread: holds the console's thread while `give` runs,
// so that what it gives reaches the console in one batch of events.
void InOneBatch(const std::function<void()>& give) {
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
      },
      Qt::QueuedConnection);
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return holding; });
  }
  give();
  // The X server has taken the input; give it time to reach the console's
  // connection before the console reads it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    const std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
}

// The box's OK and a click on ONAY, taken in one batch: the box hides with
// the first, and its handler is still running when the second comes.
TEST_F(RealInputTest, AClickGivenWithTheAnswerToABoxWaitsForTheBoxsHandlerToEnd) {
  SetUpLine(form.ui.br3);
  dialogs.on_screen = &form;
  Unplug();
  std::vector<int> boxes_showing_at_press;
  QObject::connect(form.ui.ONAY, &QPushButton::pressed,
                   [&] { boxes_showing_at_press.push_back(dialogs.showing); });
  QTimer::singleShot(0, form.ui.NVRAMT, &QAction::trigger);
  const QPoint onay = Centre(form.ui.ONAY);

  ASSERT_TRUE(Operate([&](XOperator& person) {
    const std::optional<QPoint> ok = WaitForDialogButton(QDialogButtonBox::Ok);
    if (!ok) RejectOpenDialog();
    ASSERT_TRUE(ok);
    InOneBatch([&] {
      person.Click(*ok);
      person.Click(onay);
    });
  }));
  // Its three attempts: the terminal does not answer.
  ASSERT_TRUE(TurnUntil([&] { return Count(54) == 3; }, 10000));
  TurnFor(300);

  EXPECT_EQ(dialogs.messages,
            (std::vector<QString>{"com1: Portu Koşullandı...", "NVRAM Test Hata!"}));
  // Pressed once the NVRAM test's handler had ended, not inside its box.
  EXPECT_EQ(boxes_showing_at_press, std::vector<int>{0});
  EXPECT_EQ(Count(54), 3u);
}

// A right-click on a spin field and a click on ONAY during a cycle: the
// right-click opens the field's context menu when the cycle ends. The cycles
// go on while the menu is open; the click waits for the menu to close rather
// than being handed to it.
TEST_F(RealInputTest, InputThatWaitedBehindAContextMenuWaitsForItToClose) {
  SetUpLine(form.ui.br0);
  Unplug();
  form.ui.sioqtn->setChecked(true);
  ShownWatch<QMenu> menu;
  const QPoint adres = Centre(form.ui.adres);
  const QPoint onay = Centre(form.ui.ONAY);

  size_t onay_heard_while_open = 0;
  ASSERT_TRUE(Operate([&](XOperator& person) {
    ASSERT_TRUE(MorePolls(1));
    person.RightClick(adres);
    person.Click(onay);
    ASSERT_TRUE(HeardWithin(70, Count(70) + 1, 10000));
    bool open = false;
    for (int waited = 0; waited < 10000 && !open; waited += 20) {
      open = OnConsoleThread([] { return QApplication::activePopupWidget() != nullptr; });
      if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(open);
    // Two cycles while it is open.
    EXPECT_TRUE(MorePolls(6, 10000));
    onay_heard_while_open = Count(54);
    person.Key("Escape");
  }));
  ASSERT_TRUE(TurnUntil([&] { return Count(54) == 3; }, 10000));
  form.ui.sioqtn->setChecked(false);
  TurnFor(300);

  ASSERT_NE(menu.shown_us, 0u);
  ASSERT_NE(menu.hidden_us, 0u);
  EXPECT_EQ(onay_heard_while_open, 0u);
  EXPECT_GE(CyclesStartedBetween(menu.shown_us, menu.hidden_us), 2u);
  uint64_t onay_us = 0;
  for (const Request& request : Heard())
    if (request.payload.at(0) == 54 && onay_us == 0) onay_us = request.time_us;
  EXPECT_GT(onay_us, menu.hidden_us);
  EXPECT_EQ(form.ui.adres->text(), "1");
}

}  // namespace
}  // namespace volmar::testing
