// "Kosulla" and INIRS232: the port set-ups, their messages and what they unlock.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

using ComMenuTest = ConsoleTest;

// The state expected after Kosulla, whether or not the port opened. The COM menu is locked from
// then on, and RS232T stays disabled until INIRS232 has been used.
void ExpectUnlocked(TForm1& form) {
  EXPECT_FALSE(form.ui.COM->menuAction()->isEnabled());
  EXPECT_TRUE(form.ui.SETUP->isEnabled());
  EXPECT_TRUE(form.ui.TEST->menuAction()->isEnabled());
  EXPECT_TRUE(form.ui.FLASH->isEnabled());
  EXPECT_TRUE(form.ui.RS232->isEnabled());
  EXPECT_TRUE(form.ui.sioqtn->isEnabled());
  EXPECT_TRUE(form.ui.Timer2->isActive());
  EXPECT_FALSE(form.ui.RS232T->isEnabled());
}

TEST_F(ComMenuTest, KosullaAtEachBaudRateSetsTheReplyWaitOfThatRate) {
  struct Row {
    const char* item;
    uint32_t baud;
    uint16_t reply_wait;
  };
  const Row rows[] = {{"br0", 9600, 100},
                      {"br1", 19200, 75},
                      {"br2", 38400, 50},
                      {"br3", 57600, 50},
                      {"br4", 115200, 50}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    // Each rate gets its own clock, line, ports and form, because the first Kosulla locks the COM
    // menu and a form cannot be set up twice. The form is declared last and so destroyed first,
    // while the objects it was given still exist.
    volmar::VirtualClock row_time;
    TickingClock row_clock(row_time);
    volmar::sim::SimulatedLine row_line;
    row_line.AddTerminal(1).SetLively(false, 0);
    volmar::sim::InMemoryPorts row_ports(row_time, row_line);
    ScriptedDialogs row_dialogs;
    TForm1 row_form(row_clock, row_ports, row_dialogs);

    row_form.findChild<QAction*>(row.item)->trigger();
    row_form.ui.comini->trigger();

    EXPECT_EQ(row_dialogs.messages, std::vector<QString>{"com1: Portu Koşullandı..."});
    EXPECT_EQ(row_line.baud(), row.baud);
    EXPECT_EQ(row_form.link().BaudReplyWait(), row.reply_wait);
    EXPECT_EQ(row_form.link().ReplyWait, row.reply_wait);
    ExpectUnlocked(row_form);

    // An exchange now waits the rate's reply wait once (plus the frame's line time).
    const uint64_t before = row_time.NowUs();
    row_form.ui.ONAY->click();
    EXPECT_EQ(row_form.ui.STATUS->text(), "Tamam");
    // At 9600 baud the exchange must take at least 100 ms and less than 115. A second reply wait
    // would exceed the limit at each of the rates.
    EXPECT_GE(row_time.NowUs() - before, row.reply_wait * 1000ULL);
    EXPECT_LT(row_time.NowUs() - before, (row.reply_wait + 15) * 1000ULL);
  }
}

TEST_F(ComMenuTest, KosullaOnAPortThatWillNotOpenUnlocksAllTheSame) {
  ports.SetOpenFails("com1:", true);
  Kosulla();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"com1: Portu Koşullanamadı..."});
  ExpectUnlocked(form);
  // The reply wait is set even though the port did not open.
  EXPECT_EQ(form.link().ReplyWait, 50);

  // Exchanges then fail after three reply waits.
  const uint64_t before = time.NowUs();
  form.ui.ONAY->click();
  EXPECT_EQ(form.ui.STATUS->text(), "iletişim hatası");
  // Three attempts of 50 ms make exactly 150 ms; no line time is added, as nothing goes out on the
  // line.
  EXPECT_EQ(time.NowUs() - before, 150'000u);
  EXPECT_TRUE(line.Requests().empty());
}

TEST_F(ComMenuTest, KosullaWithCom2MarkedNamesCom2) {
  // The simulated main port is renamed before Kosulla opens it, so that ONAY finds a terminal
  // behind com2.
  ports.set_main_port_name("com2:");
  form.ui.pr2->trigger();
  Kosulla();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"com2: Portu Koşullandı..."});
  EXPECT_TRUE(ports.IsOpen("com2:"));
  EXPECT_FALSE(ports.IsOpen("com1:"));
  form.ui.ONAY->click();
  EXPECT_EQ(form.ui.STATUS->text(), "Tamam");
}

TEST_F(ComMenuTest, TheTimerStartedByKosullaAsksForTheVersion) {
  Kosulla();
  Tick(form.ui.Timer2);
  EXPECT_EQ(Commands(), Bytes{99});
}

TEST_F(ComMenuTest, Inirs232OpensTheOtherPortAt9600) {
  ports.set_main_port_name("com2:");
  form.ui.pr2->trigger();
  // The main port runs at 115200 here, so its rate differs from the 9600 of the second port.
  form.ui.br4->trigger();
  Kosulla();
  form.ui.INIRS232->trigger();

  EXPECT_EQ(dialogs.messages,
            (std::vector<QString>{"com2: Portu Koşullandı...", "com1: Portu Koşullandı..."}));
  EXPECT_TRUE(ports.IsOpen("com1:"));
  ASSERT_NE(form.link().AuxPort, nullptr);
  EXPECT_FALSE(form.ui.INIRS232->isEnabled());
  EXPECT_TRUE(form.ui.RS232T->isEnabled());
  // 9600 baud would mean a wait of 100 ms, so 50 shows that opening the second port leaves the
  // main link's waits alone.
  EXPECT_EQ(form.link().BaudReplyWait(), 50);
  EXPECT_EQ(form.link().ReplyWait, 50);
}

TEST_F(ComMenuTest, Inirs232ThatFailsStillEnablesTheLoopTest) {
  ports.SetOpenFails("com2:", true);
  Kosulla();
  form.ui.INIRS232->trigger();
  // The last message is the one to check, since Kosulla has already added its own.
  EXPECT_EQ(dialogs.messages.back(), "com2: Portu Koşullanamadı...");
  // The item is disabled after a failure too, so this menu offers no second try.
  EXPECT_FALSE(form.ui.INIRS232->isEnabled());
  EXPECT_TRUE(form.ui.RS232T->isEnabled());
}

}  // namespace
}  // namespace volmar::testing
