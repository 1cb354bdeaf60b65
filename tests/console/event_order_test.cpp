// The window's event order: a handler runs to its end, ticks that fall due
// meanwhile run once afterwards, ticks are taken while a message box is
// open, and input that comes during a handler waits and is handled after it,
// from the event loop, before the ticks; a popup it opens takes the input
// given while it is open.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWindow>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/int_spin_field.h"
#include "tests/support/console_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/sent_reply_waits.h"
#include "tests/support/timer_runs.h"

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

// Both timers on a terminal that does not answer: every cycle outlasts
// Timer1's 400 ms, so that the ticks are taken by the catch-ups alone, one
// after the other, for as long as "Tara" is on.
struct DeadLineCase {
  const char* name;
  QAction* TForm1Ui::*baud;
  uint16_t baud_wait;
  bool outputs;
  bool scan;
};

void PrintTo(const DeadLineCase& row, std::ostream* out) {
  *out << row.name;
}

class BothTimersOnADeadLine : public EventOrderTest,
                              public ::testing::WithParamInterface<DeadLineCase> {};

TEST_P(BothTimersOnADeadLine, TakeTurnsAndTheVersionQueryComesEveryFiveSeconds) {
  const DeadLineCase& row = GetParam();
  (form.ui.*row.baud)->trigger();
  Kosulla();
  terminal.faults().no_answer.Always();
  form.ui.DOUTEN->setChecked(row.outputs);
  form.ui.ntest->setChecked(row.scan);
  form.ui.taraqtn->SetValue(1);  // the scan asks terminal 1 in every cycle
  form.link().ReplyWait = 50;    // as firmware programming leaves it
  const SentReplyWaits sent(form.link());
  const size_t from = line.Requests().size();
  const uint64_t start_us = time.NowUs();
  clock.Watch(form.ui.Timer2);
  form.ui.sioqtn->setChecked(true);
  time.SleepMs(400);
  clock.Watch(form.ui.Timer1);
  Tick(form.ui.Timer1);
  while (time.NowUs() < start_us + 27'500'000) {
    ASSERT_FALSE(form.gate().caught_up()) << "the ticks stopped at " << time.NowUs() - start_us;
    QCoreApplication::sendPostedEvents(&form.gate(), QEvent::MetaCall);
  }
  clock.Unwatch();

  const std::vector<sim::Request> heard(line.Requests().begin() + static_cast<long>(from),
                                        line.Requests().end());
  const std::vector<DeadLineExchange> exchanges = DeadLineExchanges(heard);
  ASSERT_EQ(sent.waits.size(), exchanges.size());
  const std::vector<TimerRun> runs = TimerRuns(exchanges, row.outputs, row.scan);
  std::vector<size_t> queries;  // the runs of Timer2
  for (size_t r = 0; r < runs.size(); ++r)
    if (runs[r].version_query) queries.push_back(r);
  // Timer2 falls due every 5 s; its query is the first run that starts then
  // or later, so it comes at most one cycle late.
  ASSERT_EQ(queries.size(), 5u);
  const uint64_t cycle_us = (3u + row.outputs + row.scan) * 3u * row.baud_wait * 1000u;
  for (size_t k = 0; k < queries.size(); ++k) {
    const uint64_t due_us = start_us + (k + 1) * 5'000'000;
    const TimerRun& query = runs[queries[k]];
    EXPECT_GE(query.start_us, due_us) << "query " << k;
    // The run before it started before then: its first frame, a poll of
    // eight bytes, is heard once it has crossed the line (8.3 ms at 9600).
    EXPECT_LT(runs[queries[k] - 1].start_us, due_us + 8'400) << "query " << k;
    EXPECT_LT(query.start_us - due_us, cycle_us) << "query " << k;
    // With 100 ms for its reply, and the baud rate's wait in force after it.
    EXPECT_EQ(sent.waits[query.first_exchange], 100) << "query " << k;
    EXPECT_EQ(sent.waits.at(query.first_exchange + 1), row.baud_wait) << "query " << k;
  }
  // Until the first query, the wait that was left in force.
  EXPECT_EQ(sent.waits.front(), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Baud, BothTimersOnADeadLine,
    ::testing::Values(DeadLineCase{"9600", &TForm1Ui::br0, 100, false, false},
                      DeadLineCase{"9600Outputs", &TForm1Ui::br0, 100, true, false},
                      DeadLineCase{"9600Scan", &TForm1Ui::br0, 100, false, true},
                      DeadLineCase{"9600OutputsAndScan", &TForm1Ui::br0, 100, true, true},
                      DeadLineCase{"57600", &TForm1Ui::br3, 50, false, false},
                      DeadLineCase{"57600Outputs", &TForm1Ui::br3, 50, true, false},
                      DeadLineCase{"57600Scan", &TForm1Ui::br3, 50, false, true},
                      DeadLineCase{"57600OutputsAndScan", &TForm1Ui::br3, 50, true, true}),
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

// Runs `act` from the event loop once a popup menu has been shown: from the
// menu's own loop.
class WhenAMenuShows final : public QObject {
 public:
  explicit WhenAMenuShows(std::function<void()> act) : act_(std::move(act)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched) != nullptr)
      QMetaObject::invokeMethod(this, act_, Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void()> act_;
};

// Input that the window system gives the console's window while a popup is
// open. Under X the popup's grab gives it straight to the popup's own window,
// so the console's window only gets it where there is no grab: here.
struct PopupInputCase {
  const char* name;
  void (*give)(TForm1& form);
};

void PrintTo(const PopupInputCase& row, std::ostream* out) {
  *out << row.name;
}

class InputWhileAPopupIsOpen : public EventOrderTest,
                               public ::testing::WithParamInterface<PopupInputCase> {};

// A right-click during a handler opens the field's context menu once the
// handler has ended, on a level of its own. Qt gives an open popup all
// input: what comes to the console's window then goes to the menu, which
// closes, rather than waiting on the window's level behind it.
TEST_P(InputWhileAPopupIsOpen, GoesToThePopup) {
  Kosulla();
  form.show();
  const QPoint adres = form.ui.adres->mapTo(&form, form.ui.adres->rect().center());
  bool given = false;
  bool open_during = true;
  clock.during_sleep = [&] {
    if (std::exchange(given, true)) return;
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, adres);
    open_during = QApplication::activePopupWidget() != nullptr;
  };
  bool open_before = false;
  bool open_after = true;
  const WhenAMenuShows menu_shown([&] {
    open_before = QApplication::activePopupWidget() != nullptr;
    GetParam().give(form);
    open_after = QApplication::activePopupWidget() != nullptr;
    // Closed all the same, so that a failed check does not wait for it.
    if (open_after) QApplication::activePopupWidget()->close();
  });
  form.ui.pcramr->click();
  clock.during_sleep = nullptr;
  CatchUp();

  EXPECT_FALSE(open_during);
  EXPECT_TRUE(open_before);
  EXPECT_FALSE(open_after);
  // Nothing waited for the window's level: ONAY was never clicked.
  EXPECT_EQ(Commands(), Bytes{122});
}

INSTANTIATE_TEST_SUITE_P(
    ContextMenu, InputWhileAPopupIsOpen,
    ::testing::Values(PopupInputCase{"Escape",
                                     [](TForm1& form) {
                                       QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
                                     }},
                      PopupInputCase{"ClickOnOnay",
                                     [](TForm1& form) {
                                       QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                                                         form.ui.ONAY->mapTo(
                                                             &form, form.ui.ONAY->rect().center()));
                                     }}),
    RowName<PopupInputCase>);

}  // namespace
}  // namespace volmar::testing
