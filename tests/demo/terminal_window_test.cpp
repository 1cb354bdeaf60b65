// The "Simulated terminal" window against a bare line on virtual time: what
// it shows of a terminal and what its controls do to it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "demo/terminal_window.h"
#include "link/clock.h"
#include "sim/simulated_line.h"
#include "tests/support/bytes.h"
#include "tests/support/qt_print.h"

namespace volmar::testing {
namespace {

// Checks the window from both sides: a test clicks widgets and reads the effect from the simulated
// terminals, or sends commands to a terminal and reads the widgets after Refresh(). Window and
// test share one line and one virtual clock, since the window's callback applies each change to
// that line at the current virtual time. No event loop runs here, so a test calls Refresh() itself
// once it has changed a terminal directly or moved the clock.
class TerminalWindowTest : public ::testing::Test {
 protected:
  TerminalWindowTest() {
    first.SetLively(false, 0);
    second.SetLively(false, 0);
  }

  // The key code the next poll of `terminal` reports; 0 for none.
  uint8_t PolledKey(volmar::sim::Terminal& terminal) {
    // A poll takes the key it reports off the queue, so successive calls walk through the waiting
    // keys. The size check comes first because size() - 3 would wrap around on a shorter reply.
    const volmar::sim::Reply reply = terminal.Handle({70}, time.NowUs());
    // The key record (tag, group, code) comes last in a poll's reply.
    return reply.records.size() >= 3 && reply.records[reply.records.size() - 3] == 11
               ? reply.records.back()
               : 0;
  }

  QPushButton* Key(const QString& caption) {
    for (QPushButton* button : window.key_buttons)
      if (button->text() == caption) return button;
    ADD_FAILURE() << "no key " << caption.toStdString();
    return nullptr;
  }

  volmar::VirtualClock time;
  volmar::sim::SimulatedLine line;
  volmar::sim::Terminal& first = line.AddTerminal(1);
  volmar::sim::Terminal& second = line.AddTerminal(2);
  // Members are built in declaration order, so the clock, the line and both terminals exist before
  // the window can call back into them, and they outlive it.
  TerminalWindow window{[this](const LineChange& change) { change(line, time.NowUs()); }};
};

TEST_F(TerminalWindowTest, EveryKeyOfTheKeypadTestQueuesItsCode) {
  const std::vector<std::pair<QString, uint8_t>> keys{
      {"F1", 200}, {"F2", 201},   {"F3", 202},  {"F4", 203},    {"F5", 204},
      {"↑", 205},  {"↓", 206},    {"←", 207},   {"→", 208},     {"1", 49},
      {"2", 50},   {"3", 51},     {"4", 52},    {"5", 53},      {"6", 54},
      {"7", 55},   {"8", 56},     {"9", 57},    {"+/-", 43},    {"0", 48},
      {"./,", 44}, {"iPTAL", 27}, {"SiL", 102}, {"BOSLUK", 32}, {"GiRiS", 13}};
  // Equal counts, plus a successful lookup of 25 distinct captions, leave no button unchecked.
  ASSERT_EQ(window.key_buttons.size(), keys.size());
  for (const auto& [caption, code] : keys) Key(caption)->click();
  EXPECT_EQ(window.queued_keys->text(), "Keys waiting: 25");
  // The codes must come back in click order; the 26th poll then finds the queue empty.
  for (const auto& [caption, code] : keys)
    EXPECT_EQ(PolledKey(first), code) << caption.toStdString();
  EXPECT_EQ(PolledKey(first), 0);
  EXPECT_EQ(PolledKey(second), 0);
}

TEST_F(TerminalWindowTest, DisplayShowsTheRowsInCodePage1254WithTheScrollingText) {
  // Row 2: "ŞİĞ" in Windows-1254, a control byte and a zero byte.
  first.Handle({12, 2, 0xDE, 0xDD, 0xD0, 0x07, 'x', 0x00, 'y'}, time.NowUs());
  // The scrolling text on row 5, one character every 100 ms.
  const std::string scroll = "Kayan";
  Bytes block{122, 16, 0xAA, 5, 10, 0, 0};
  for (const char c : scroll + std::string(20, ' ')) block.push_back(static_cast<uint8_t>(c));
  // Byte 5 carries the text length without the padding, 5 for "Kayan", replacing the 0 put there
  // above.
  block[5] = static_cast<uint8_t>(scroll.size());
  first.Handle(block, time.NowUs());
  // Two steps of 100 ms scroll "Ka" off the row, leaving "yan" and 17 blanks.
  time.SleepMs(200);
  window.Refresh();

  EXPECT_EQ(window.display_rows[0]->text(), QString(20, u' '));
  // The control byte and the zero byte each show as a blank, the zero does not end the text, and
  // the 7 characters are padded to 20.
  EXPECT_EQ(window.display_rows[1]->text(), QStringLiteral("ŞİĞ x y             "));
  EXPECT_EQ(window.display_rows[4]->text(), QStringLiteral("yan") + QString(17, u' '));
}

TEST_F(TerminalWindowTest, ShowsOutputsCountersAndMode) {
  first.Handle({51, 0x32, 0xCD}, time.NowUs());
  first.Handle({25, 5, 1}, time.NowUs());
  // Three different values, so that swapped fields would show: encoder -7, counter 0 12, counter 1
  // 345.
  first.Preset(-7, 12, 345, time.NowUs());
  window.Refresh();
  EXPECT_TRUE(window.output1_lamp->toolTip() == "off");
  EXPECT_TRUE(window.output2_lamp->toolTip() == "on");
  EXPECT_EQ(window.counter0->text(), "12");
  EXPECT_EQ(window.counter1->text(), "345");
  EXPECT_EQ(window.encoder->text(), "-7");
  EXPECT_EQ(window.mode->text(), "1");
}

TEST_F(TerminalWindowTest, InputSwitchSetsItsBitAndStopsTheMovingValues) {
  first.SetLively(true, time.NowUs());
  window.Refresh();
  ASSERT_TRUE(window.moving_values->isChecked());

  // The moving values may have left the switch either way; clearing it first makes the click turn
  // it on.
  window.input_switches[0]->setChecked(false);
  window.input_switches[0]->click();  // on
  window.input_switches[2]->setChecked(false);
  window.input_switches[2]->click();  // on
  window.input_switches[0]->click();  // off again
  time.SleepMs(5000);
  window.Refresh();

  // The mask keeps bits 0 and 2, the switches clicked: off and on give 0x04.
  EXPECT_EQ(first.state().inputs & 0x05, 0x04);
  EXPECT_FALSE(window.input_switches[0]->isChecked());
  EXPECT_TRUE(window.input_switches[2]->isChecked());
  EXPECT_FALSE(window.moving_values->isChecked());
  EXPECT_FALSE(first.lively());
}

TEST_F(TerminalWindowTest, FaultsActOnTheChosenTerminalOnly) {
  window.terminal_selector->setCurrentIndex(1);
  ASSERT_EQ(window.ShownAddress(), 2);
  window.no_answer->click();
  window.wrong_crc->click();
  window.setup_mode->click();
  EXPECT_TRUE(second.faults().no_answer.active());
  EXPECT_TRUE(second.faults().wrong_crc.active());
  EXPECT_TRUE(second.faults().setup_mode);
  EXPECT_FALSE(first.faults().no_answer.active());
  EXPECT_FALSE(first.faults().setup_mode);

  window.no_answer->click();
  EXPECT_FALSE(second.faults().no_answer.active());
  // The box was left checked for terminal 2 and must follow the selection without a Refresh().
  window.terminal_selector->setCurrentIndex(0);
  EXPECT_FALSE(window.wrong_crc->isChecked());
}

TEST_F(TerminalWindowTest, ReadsTheLineOnlyWhileShown) {
  EXPECT_FALSE(window.refresh_timer->isActive());
  window.show();
  EXPECT_TRUE(window.refresh_timer->isActive());
  window.hide();
  EXPECT_FALSE(window.refresh_timer->isActive());
}

}  // namespace
}  // namespace volmar::testing
