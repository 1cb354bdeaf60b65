// The window's event order: a handler runs to its end, ticks that fall due
// meanwhile run once afterwards, ticks are taken while a message box is
// open, and input that comes during a handler waits and is handled after it,
// from the event loop, before the ticks.
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/int_spin_field.h"
#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

using EventOrderTest = ConsoleTest;

// Counts the key presses that reach a widget.
class KeyCounter final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++counts[static_cast<QKeyEvent*>(event)->key()];
    return false;
  }
  std::map<int, int> counts;
};

TEST_F(EventOrderTest, TicksThatFallDueDuringALongHandlerRunOnceAfterIt) {
  Kosulla();
  form.ui.sioqtn->setChecked(true);
  clock.Watch(form.ui.Timer1);
  clock.Watch(form.ui.Timer2);
  // PRINT of 4096 bytes without a reply: three waits of 4146 ms, during which
  // Timer1 falls due about thirty times and Timer2 twice.
  form.ui.buzunluk->SetValue(4096);
  terminal.faults().no_answer.Always();
  form.ui.eepprint->click();
  EXPECT_EQ(Commands(), (Bytes{115, 115, 115}));

  clock.Unwatch();
  terminal.faults().no_answer.Off();
  CatchUp();
  EXPECT_EQ(Commands(), (Bytes{115, 115, 115, 70, 89, 12, 99}));
  CatchUp();
  EXPECT_EQ(line.Requests().size(), 7u);
}

TEST_F(EventOrderTest, ATickDueAfterItsTimerStoppedDoesNotRun) {
  Kosulla();
  form.ui.sioqtn->setChecked(true);
  clock.Watch(form.ui.Timer1);
  form.ui.buzunluk->SetValue(1000);
  form.ui.eepprint->click();
  clock.Unwatch();
  form.ui.sioqtn->setChecked(false);
  CatchUp();
  EXPECT_EQ(Commands(), Bytes{115});
}

TEST_F(EventOrderTest, TicksAreTakenWhileAMessageBoxIsOpen) {
  form.ui.sioqtn->setChecked(true);  // "Tara" works before the port is set up
  std::vector<uint8_t> heard_while_open;
  dialogs.while_message_open = [&] {
    Tick(form.ui.Timer1);
    heard_while_open = Commands();
  };
  Kosulla();
  // The reply wait is set only once the box is closed: until then every
  // attempt reads at once and finds nothing yet.
  EXPECT_EQ(heard_while_open, (Bytes{70, 70, 70, 89, 89, 89, 12, 12, 12}));
  EXPECT_EQ(form.ui.vhps->text(), "6");  // shown before the display request
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(EventOrderTest, InputDuringAHandlerIsHandledAfterItInTheOrderItCame) {
  Kosulla();
  form.show();
  KeyCounter keys;
  form.ui.adres->installEventFilter(&keys);
  bool close_accepted = true;
  std::vector<uint8_t> heard_during;
  int keys_during = -1;
  bool given = false;  // once: the handlers of the input below wait too
  clock.during_sleep = [&] {
    if (std::exchange(given, true)) return;
    QTest::mouseClick(form.ui.ONAY, Qt::LeftButton);
    QTest::keyClick(form.ui.adres, Qt::Key_End);
    QTest::keyClicks(form.ui.adres, "7");
    // The close box, as the window system reports it.
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(&form, &close);  // sendEvent would clear the mark
    close_accepted = close.isAccepted();
    heard_during = Commands();
    keys_during = keys.counts[Qt::Key_7];
  };
  form.ui.pcramr->click();
  clock.during_sleep = nullptr;

  // Nothing of it reached the window while the handler ran, nor at its end:
  // it is handed back once the event loop turns again.
  EXPECT_EQ(heard_during, Bytes{122});
  EXPECT_EQ(keys_during, 0);
  EXPECT_FALSE(close_accepted);
  EXPECT_EQ(Commands(), Bytes{122});
  EXPECT_EQ(keys.counts[Qt::Key_7], 0);
  CatchUp();
  // Then all of it, once, in order: the click, the key, the close last.
  EXPECT_EQ(Commands(), (Bytes{122, 54}));
  EXPECT_EQ(keys.counts[Qt::Key_7], 1);
  EXPECT_EQ(form.ui.adres->text(), "17");
  EXPECT_FALSE(form.isVisible());
}

// "Tara" clicked while PRINT waits for its reply, long enough for a tick of
// Timer1 to fall due.
struct TaraClicksCase {
  const char* name;
  int clicks;
  bool checked_after;
  std::vector<uint8_t> heard;
};

void PrintTo(const TaraClicksCase& row, std::ostream* out) {
  *out << row.name;
}

class InputDuringAHandler : public EventOrderTest,
                            public ::testing::WithParamInterface<TaraClicksCase> {};

TEST_P(InputDuringAHandler, ComesBeforeTheTickThatFellDue) {
  Kosulla();
  form.show();
  form.ui.sioqtn->setChecked(true);
  clock.Watch(form.ui.Timer1);
  form.ui.buzunluk->SetValue(1000);
  bool given = false;
  clock.during_sleep = [&] {
    if (std::exchange(given, true)) return;
    for (int click = 0; click < GetParam().clicks; ++click)
      QTest::mouseClick(form.ui.sioqtn, Qt::LeftButton);
  };
  form.ui.eepprint->click();
  clock.during_sleep = nullptr;
  clock.Unwatch();
  CatchUp();
  EXPECT_EQ(form.ui.sioqtn->isChecked(), GetParam().checked_after);
  EXPECT_EQ(form.ui.Timer1->isActive(), GetParam().checked_after);
  EXPECT_EQ(Commands(), GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(Tara, InputDuringAHandler,
                         ::testing::Values(
                             // The tick that fell due runs one cycle once PRINT has ended.
                             TaraClicksCase{"Untouched", 0, true, {115, 70, 89, 12}},
                             // Unchecked before the tick runs: no cycle at all.
                             TaraClicksCase{"Unchecked", 1, false, {115}},
                             // Stopped and started again: the tick that fell due is forgotten, and
                             // the first cycle comes a whole interval after the second click.
                             TaraClicksCase{"UncheckedAndCheckedAgain", 2, true, {115}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(EventOrderTest, DuringTheKeyWaitOnlyTheAbandonControlAndEscapeActAtOnce) {
  Kosulla();
  form.show();
  QPushButton abandon(&form);
  abandon.show();
  int clicks = 0;
  int abandoned = 0;
  QObject::connect(&abandon, &QPushButton::clicked, [&] { ++clicks; });
  QWidget elsewhere;  // a window that is neither the console's nor an open one
  elsewhere.show();
  form.gate().BeginKeyWait(&abandon, [&] { ++abandoned; });
  int clicks_during = -1;
  int abandoned_during = -1;
  std::vector<uint8_t> heard_during;
  bool given = false;
  clock.during_sleep = [&] {
    if (std::exchange(given, true)) return;
    QTest::mouseClick(&abandon, Qt::LeftButton);
    QTest::keyClick(&elsewhere, Qt::Key_Escape);
    QTest::keyClick(form.ui.adres, Qt::Key_Escape);
    QTest::mouseClick(form.ui.ONAY, Qt::LeftButton);
    clicks_during = clicks;
    abandoned_during = abandoned;
    heard_during = Commands();
  };
  form.ui.pcramr->click();
  clock.during_sleep = nullptr;
  form.gate().EndKeyWait();
  CatchUp();

  EXPECT_EQ(clicks_during, 1);
  EXPECT_EQ(abandoned_during, 1);
  EXPECT_EQ(heard_during, Bytes{122});
  // The click on ONAY waited for the handler's end.
  EXPECT_EQ(Commands(), (Bytes{122, 54}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(abandoned, 1);
}

}  // namespace
}  // namespace volmar::testing
