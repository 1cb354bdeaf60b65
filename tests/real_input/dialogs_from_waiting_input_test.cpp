// A message box or file dialog opened by a click that waited for the end of a
// monitoring cycle is one opened from an idle window: the cycles go on while
// it is open, and it takes the operator's answer at the end of the cycle that
// runs when it is given.
#include <QMenuBar>
#include <optional>
#include <ostream>
#include <string>

#include "tests/real_input/real_input_fixture.h"
#include "tests/real_input/shown_watch.h"

namespace volmar::testing {
namespace {

// Where the operator clicks, on the screen as it stands; nothing while it is
// not there yet (a menu not yet open).
using Place = std::optional<QPoint> (*)(TForm1&);

std::optional<QPoint> InMenuBar(TForm1& form, QAction* item) {
  return form.menuBar()->mapToGlobal(form.menuBar()->actionGeometry(item).center());
}
std::optional<QPoint> InMenu(QMenu* menu, QAction* item) {
  if (!menu->isVisible() || !menu->windowHandle()->isExposed()) return std::nullopt;
  return menu->mapToGlobal(menu->actionGeometry(item).center());
}

struct DialogCase {
  const char* name;
  std::vector<Place> clicks;  // what opens the dialog
  QDialogButtonBox::StandardButton answer;
  std::vector<QString> messages_after;  // "Kosulla"'s, then the procedure's
};

void PrintTo(const DialogCase& row, std::ostream* out) {
  *out << row.name;
}

class DialogFromWaitingInput : public RealInputTest,
                               public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogFromWaitingInput, TakesTicksAndTheOperatorsAnswerLikeOneFromAnIdleWindow) {
  const DialogCase& row = GetParam();
  SetUpLine(form.ui.br0);
  dialogs.on_screen = &form;
  Unplug();
  form.ui.sioqtn->setChecked(true);
  const QPoint tara = Centre(form.ui.sioqtn);
  ShownWatch<QDialog> dialog;

  ASSERT_TRUE(Operate(
      [&](XOperator& person) {
        // Each click comes right after a poll, so while a cycle runs: it waits
        // for the cycle's end.
        for (const Place place : row.clicks) {
          std::optional<QPoint> point;
          for (int tries = 0; tries < 500 && !point; ++tries) {
            point = OnConsoleThread([&] { return place(form); });
            if (!point) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          ASSERT_TRUE(point);
          ASSERT_TRUE(MorePolls(1));
          person.Click(*point);
        }
        const std::optional<QPoint> answer = WaitForDialogButton(row.answer);
        if (!answer) RejectOpenDialog();
        ASSERT_TRUE(answer);
        // Two cycles while it is open, then the answer while a third runs.
        EXPECT_TRUE(MorePolls(4, 6000));
        EXPECT_TRUE(MorePolls(1, 3000));
        person.Click(*answer);
        const bool closed = WaitForNoDialog();
        if (!closed) RejectOpenDialog();
        ASSERT_TRUE(closed);
        ASSERT_TRUE(MorePolls(1));
        person.Click(tara);
      },
      60000));
  ASSERT_TRUE(TurnUntil([&] { return !form.ui.sioqtn->isChecked(); }, 10000));
  TurnFor(1500);

  ASSERT_EQ(presses.at_us.size(), row.clicks.size() + 2);
  const uint64_t answered_us = presses.at_us.at(row.clicks.size());
  const uint64_t unchecked_us = presses.at_us.back();
  RecordProperty("cycles_while_open",
                 std::to_string(CyclesStartedBetween(dialog.shown_us, dialog.hidden_us)));
  RecordProperty("answer_taken_after_us", std::to_string(dialog.hidden_us - answered_us));
  EXPECT_GE(CyclesStartedBetween(dialog.shown_us, answered_us), 2u);
  // The answer is taken when the cycle that ran ends, before the next.
  EXPECT_GT(dialog.hidden_us, answered_us);
  EXPECT_EQ(CyclesStartedBetween(answered_us, dialog.hidden_us), 0u);
  EXPECT_EQ(CyclesStartedSince(unchecked_us), 0u);
  EXPECT_FALSE(form.ui.Timer1->isActive());
  EXPECT_EQ(dialogs.messages, row.messages_after);
}

INSTANTIATE_TEST_SUITE_P(
    Opened, DialogFromWaitingInput,
    ::testing::Values(
        // TEST > NVRAM with a terminal that does not answer.
        DialogCase{"MessageBox",
                   {[](TForm1& form) { return InMenuBar(form, form.ui.TEST->menuAction()); },
                    [](TForm1& form) { return InMenu(form.ui.TEST, form.ui.NVRAMT); }},
                   QDialogButtonBox::Ok,
                   {"com1: Portu Koşullandı...", "NVRAM Test Hata!"}},
        // SETUP: the firmware image's file dialog, cancelled.
        DialogCase{"FileDialog",
                   {[](TForm1& form) { return InMenuBar(form, form.ui.SETUP); }},
                   QDialogButtonBox::Cancel,
                   {"com1: Portu Koşullandı..."}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace volmar::testing
