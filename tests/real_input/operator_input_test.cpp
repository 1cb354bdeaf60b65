// The operator is never locked out: what is clicked, turned or typed while a
// handler runs waits and is handled when the handler has ended, before the
// next timer tick, so with a dead terminal and "Tara" on a click still takes
// effect at the end of the cycle that is running.
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <string>
#include <vector>

#include "console/int_spin_field.h"
#include "tests/real_input/real_input_fixture.h"
#include "tests/support/timer_runs.h"

namespace volmar::testing {
namespace {

struct BaudCase {
  const char* name;
  QAction* TForm1Ui::*item;
};

class TaraUnchecked : public RealInputTest, public ::testing::WithParamInterface<BaudCase> {};

TEST_P(TaraUnchecked, WithADeadTerminalWithinOneCycle) {
  SetUpLine(form.ui.*GetParam().item);
  Unplug();
  form.ui.sioqtn->setChecked(true);
  const QPoint tara = Centre(form.ui.sioqtn);

  ASSERT_TRUE(Operate([&](XOperator& person) {
    // Two cycles have begun: cycles now follow one another without a pause.
    ASSERT_TRUE(HeardWithin(70, 4));
    person.Click(tara);
  }));
  ASSERT_TRUE(TurnUntil([&] { return !form.ui.sioqtn->isChecked(); }, 10000));
  EXPECT_FALSE(form.ui.Timer1->isActive());
  TurnFor(1500);
  // Taken when the cycle it came in ends, before the tick that fell due
  // meanwhile: no cycle begins once the click has reached the console.
  ASSERT_EQ(presses.at_us.size(), 1u);
  EXPECT_EQ(CyclesStartedSince(presses.at_us.front()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Baud, TaraUnchecked,
                         ::testing::Values(BaudCase{"9600", &TForm1Ui::br0},
                                           BaudCase{"57600", &TForm1Ui::br3}),
                         [](const auto& row) { return std::string(row.param.name); });

// At 9600 baud with the outputs and the scan on, a cycle with a dead
// terminal takes 1.5 s, far beyond Timer1's 400 ms: the cycles follow one
// another, and the version query still takes its turn every 5 seconds.
TEST_F(RealInputTest, WithADeadTerminalTheVersionQueryComesEveryFiveSeconds) {
  SetUpLine(form.ui.br0);
  Unplug();
  form.ui.DOUTEN->setChecked(true);
  form.ui.ntest->setChecked(true);
  form.ui.taraqtn->SetValue(1);  // the scan asks terminal 1 in every cycle
  const size_t from = Heard().size();
  const uint64_t start_us = NowUs();
  form.ui.sioqtn->setChecked(true);
  TurnFor(15000);
  form.ui.sioqtn->setChecked(false);
  TurnFor(2000);  // the cycle or query under way ends

  const std::vector<Request> heard = Heard();
  const std::vector<DeadLineExchange> exchanges =
      DeadLineExchanges({heard.begin() + static_cast<long>(from), heard.end()});
  std::vector<uint64_t> queries_us;
  for (const TimerRun& run : TimerRuns(exchanges, true, true))
    if (run.version_query) queries_us.push_back(run.start_us - start_us);
  std::string seen;
  for (const uint64_t at_us : queries_us) seen += std::to_string(at_us / 1000) + " ms ";
  RecordProperty("version_queries_at", seen);
  // Timer2 runs since "Kosulla", just before: due every 5 s, each query at
  // most one cycle (1.5 s, and what a loaded machine adds) late, up to the
  // end of the 15 s.
  ASSERT_GE(queries_us.size(), 2u) << seen;
  EXPECT_GE(queries_us.front(), 4'500'000u) << seen;
  EXPECT_LT(queries_us.front(), 7'000'000u) << seen;
  for (size_t k = 1; k < queries_us.size(); ++k) {
    EXPECT_GE(queries_us[k] - queries_us[k - 1], 3'500'000u) << seen;
    EXPECT_LT(queries_us[k] - queries_us[k - 1], 6'500'000u) << seen;
  }
  EXPECT_LT(15'000'000 - std::min<uint64_t>(queries_us.back(), 15'000'000), 6'500'000u) << seen;
}

TEST_F(RealInputTest, AMenuOpensAtTheEndOfADeadTerminalCycle) {
  SetUpLine(form.ui.br0);
  Unplug();
  form.ui.sioqtn->setChecked(true);
  uint64_t shown_us = 0;
  QObject::connect(form.ui.TEST, &QMenu::aboutToShow, [&] { shown_us = NowUs(); });
  const QPoint test_menu = MenuTitle(form.ui.TEST);

  uint64_t clicked_us = 0;
  ASSERT_TRUE(Operate([&](XOperator& person) {
    ASSERT_TRUE(HeardWithin(70, 4));
    person.Click(test_menu);
    clicked_us = NowUs();
  }));
  ASSERT_TRUE(TurnUntil([&] { return form.ui.TEST->isVisible(); }, 10000));
  EXPECT_LE(CyclesStartedBetween(clicked_us, shown_us), 1u);

  ASSERT_TRUE(Operate([&](XOperator& person) { person.Key("Escape"); }));
  EXPECT_TRUE(TurnUntil([&] { return !form.ui.TEST->isVisible(); }, 10000));
  form.ui.sioqtn->setChecked(false);
}

TEST_F(RealInputTest, AClickDuringALongPrintIsHandledOnceAfterIt) {
  SetUpLine(form.ui.br3);
  form.ui.buzunluk->SetValue(1450);  // PRINT waits 1.5 s for its reply
  bool busy_cursor_seen = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor != nullptr && cursor->shape() == Qt::WaitCursor) busy_cursor_seen = true;
  });
  look.start(20);
  const QPoint print = Centre(form.ui.eepprint);
  const QPoint onay = Centre(form.ui.ONAY);

  ASSERT_TRUE(Operate([&](XOperator& person) {
    person.Click(print);
    ASSERT_TRUE(HeardWithin(115, 1));
    person.Click(onay);
  }));
  ASSERT_TRUE(TurnUntil([&] { return Count(54) == 1; }));
  TurnFor(1000);
  look.stop();

  std::vector<Request> heard = Heard();
  std::erase_if(heard, [](const Request& r) { return r.payload.at(0) == 99; });
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].payload.at(0), 115);
  EXPECT_EQ(heard[1].payload, (Bytes{54, 1, 4, 1}));
  // Sent once the PRINT's reply wait of 1.5 s was over, not when clicked,
  // which was right after the PRINT request.
  EXPECT_GE(heard[1].time_us - heard[0].time_us, 1'400'000u);
  EXPECT_TRUE(busy_cursor_seen);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Notes when each click reaches a control, as its button is released there.
class ReleaseWatch final : public QObject {
 public:
  explicit ReleaseWatch(QWidget* control) { control->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) at_us.push_back(volmar::SystemClock().NowUs());
    return false;
  }
  std::vector<uint64_t> at_us;
};

// "Tara" unchecked and checked again while PRINT waits for its reply: the
// tick that fell due meanwhile is forgotten, and the first cycle comes a whole
// interval after the second click is taken.
TEST_F(RealInputTest, TaraCheckedAgainDuringALongPrintCyclesAnIntervalLater) {
  SetUpLine(form.ui.br3);
  form.ui.sioqtn->setChecked(true);
  form.ui.buzunluk->SetValue(4096);  // PRINT waits 4.1 s for its reply
  ReleaseWatch taken(form.ui.sioqtn);
  const QPoint print = Centre(form.ui.eepprint);
  const QPoint tara = Centre(form.ui.sioqtn);

  ASSERT_TRUE(Operate([&](XOperator& person) {
    ASSERT_TRUE(MorePolls(2));
    person.Click(print);
    ASSERT_TRUE(HeardWithin(115, 1));
    person.Click(tara);
    person.Click(tara);
  }));
  ASSERT_TRUE(TurnUntil([&] { return taken.at_us.size() == 2 && form.ui.sioqtn->isChecked(); }));
  const uint64_t checked_us = taken.at_us.back();
  ASSERT_TRUE(TurnUntil([&] { return CyclesStartedSince(checked_us) > 0; }, 5000));

  uint64_t print_us = 0;
  uint64_t first_poll_us = 0;
  for (const Request& request : Heard()) {
    if (request.payload.at(0) == 115) print_us = request.time_us;
    if (request.payload.at(0) == 70 && request.time_us >= checked_us && first_poll_us == 0)
      first_poll_us = request.time_us;
  }
  // Both clicks were taken once PRINT had ended.
  EXPECT_GT(taken.at_us.front(), print_us + 4'000'000u);
  // The interval starts when the click is taken; the poll's frame then has to
  // cross the line and reach the terminal's thread, which a loaded machine
  // may delay, but never by another interval.
  RecordProperty("first_cycle_after_click_us", std::to_string(first_poll_us - checked_us));
  EXPECT_GE(first_poll_us - checked_us, 400'000u);
  EXPECT_LT(first_poll_us - checked_us, 800'000u);
}

TEST_F(RealInputTest, TheClosePressedDuringACycleClosesTheWindowWhenTheCycleEnds) {
  SetUpLine(form.ui.br0);
  Unplug();
  form.ui.sioqtn->setChecked(true);
  std::vector<Request> heard_at_close;
  HideWatch hide(&form, [&] { heard_at_close = Heard(); });

  uint64_t closed_us = 0;
  ASSERT_TRUE(Operate([&](XOperator& person) {
    ASSERT_TRUE(HeardWithin(70, 4));
    person.Close(FormWindow());
    closed_us = NowUs();
  }));
  ASSERT_TRUE(TurnUntil([&] { return !form.isVisible(); }, 10000));
  form.ui.sioqtn->setChecked(false);

  // Whole cycles only: poll, second poll and display line, three attempts each.
  std::erase_if(heard_at_close, [](const Request& r) { return r.payload.at(0) == 99; });
  ASSERT_FALSE(heard_at_close.empty());
  EXPECT_EQ(heard_at_close.size() % 9, 0u);
  EXPECT_EQ(heard_at_close.back().payload.at(0), 12);
  EXPECT_LE(CyclesStartedBetween(closed_us, hide.at_us), 1u);
}

TEST_F(RealInputTest, AClickDuringTheKeypadTestsWaitIsHandledAfterTheTest) {
  SetUpLine(form.ui.br3);
  GenerousReplyWait();
  QTimer::singleShot(0, form.ui.TUST, &QAction::trigger);
  const QPoint onay = Centre(form.ui.ONAY);
  const QPoint abandon = Centre(form.ui.KeyWaitAbandon);

  uint64_t abandoned_us = 0;
  ASSERT_TRUE(Operate([&](XOperator& person) {
    ASSERT_TRUE(HeardWithin(70, 2));
    person.Click(onay);
    // Still polling for a key after the click.
    ASSERT_TRUE(HeardWithin(70, Count(70) + 3));
    person.Click(abandon);
    abandoned_us = NowUs();
  }));
  ASSERT_TRUE(TurnUntil([&] { return Count(54) == 2; }));
  TurnFor(500);

  std::vector<Request> heard = Heard();
  std::erase_if(heard, [](const Request& r) { return r.payload.at(0) == 99; });
  // The key request, the polls, then ONAY once.
  EXPECT_EQ(heard.front().payload.at(0), 12);
  EXPECT_EQ(heard.at(1).payload, (Bytes{54, 0, 4, 0}));
  EXPECT_EQ(heard.back().payload, (Bytes{54, 1, 4, 1}));
  EXPECT_EQ(Count(54), 2u);
  EXPECT_LE(CountSince(70, abandoned_us), 1u);
  EXPECT_TRUE(dialogs.messages.size() == 1u);  // "Kosulla"'s; the abandoned test shows none
}

TEST_F(RealInputTest, EscapeAbandonsTheKeyWaitOnlyFromTheConsolesWindow) {
  SetUpLine(form.ui.br3);
  QWidget elsewhere;
  elsewhere.setGeometry(900, 700, 200, 100);
  elsewhere.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
  GenerousReplyWait();
  QTimer::singleShot(0, form.ui.TUST, &QAction::trigger);

  uint64_t abandoned_us = 0;
  size_t polls_after_first_escape = 0;
  ASSERT_TRUE(Operate([&](XOperator& person) {
    ASSERT_TRUE(HeardWithin(70, 2));
    person.Focus(elsewhere.winId());
    person.Key("Escape");
    const uint64_t first_escape_us = NowUs();
    ASSERT_TRUE(HeardWithin(70, Count(70) + 3));
    polls_after_first_escape = CountSince(70, first_escape_us);
    person.Focus(FormWindow());
    person.Key("Escape");
    abandoned_us = NowUs();
  }));
  ASSERT_TRUE(TurnUntil([&] { return !form.ui.KeyWaitAbandon->isVisible(); }, 10000));
  TurnFor(300);
  EXPECT_GE(polls_after_first_escape, 3u);
  EXPECT_LE(CountSince(70, abandoned_us), 1u);
}

TEST_F(RealInputTest, TheWheelStepsOnlyTheSpinFieldThatHasTheFocus) {
  SetUpLine(form.ui.br3);
  const QPoint adres = Centre(form.ui.adres);
  const QPoint lcdmsg = Centre(form.ui.lcdmsg);
  ASSERT_TRUE(Operate([&](XOperator& person) {
    person.Focus(FormWindow());
    person.Click(lcdmsg);
    person.Wheel(adres, 1);
  }));
  TurnFor(300);
  EXPECT_TRUE(form.ui.lcdmsg->hasFocus());
  EXPECT_EQ(form.ui.adres->text(), "1");

  ASSERT_TRUE(Operate([&](XOperator& person) {
    person.Click(adres);
    person.Wheel(adres, 1);
  }));
  EXPECT_TRUE(TurnUntil([&] { return form.ui.adres->text() == "2"; }, 5000));
}

}  // namespace
}  // namespace volmar::testing
