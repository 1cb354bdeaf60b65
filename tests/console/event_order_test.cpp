// The window's event order: a handler runs to its end, ticks that fall due
// meanwhile run once afterwards, ticks are taken while a message box is
// open, and input that comes during a handler is dropped.
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <map>

#include "console_fixture.h"
#include "int_spin_field.h"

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
  form.sioqtn->setChecked(true);
  clock.Watch(form.Timer1);
  clock.Watch(form.Timer2);
  // PRINT of 4096 bytes without a reply: three waits of 4146 ms, during which
  // Timer1 falls due about thirty times and Timer2 twice.
  form.buzunluk->SetValue(4096);
  terminal.faults().no_answer.Always();
  form.eepprint->click();
  EXPECT_EQ(Commands(), (Bytes{115, 115, 115}));

  clock.Unwatch();
  terminal.faults().no_answer.Off();
  RunPostedTicks();
  EXPECT_EQ(Commands(), (Bytes{115, 115, 115, 70, 89, 12, 99}));
  RunPostedTicks();
  EXPECT_EQ(line.Requests().size(), 7u);
}

TEST_F(EventOrderTest, ATickDueAfterItsTimerStoppedDoesNotRun) {
  Kosulla();
  form.sioqtn->setChecked(true);
  clock.Watch(form.Timer1);
  form.buzunluk->SetValue(1000);
  form.eepprint->click();
  clock.Unwatch();
  form.sioqtn->setChecked(false);
  RunPostedTicks();
  EXPECT_EQ(Commands(), Bytes{115});
}

TEST_F(EventOrderTest, TicksAreTakenWhileAMessageBoxIsOpen) {
  form.sioqtn->setChecked(true);  // "Tara" works before the port is set up
  std::vector<uint8_t> heard_while_open;
  dialogs.while_message_open = [&] {
    Tick(form.Timer1);
    heard_while_open = Commands();
  };
  Kosulla();
  // The reply wait is set only once the box is closed: until then every
  // attempt reads at once and finds nothing yet.
  EXPECT_EQ(heard_while_open, (Bytes{70, 70, 70, 89, 89, 89, 12, 12, 12}));
  EXPECT_EQ(form.vhps->text(), "6");  // shown before the display request
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(EventOrderTest, InputDuringAHandlerIsDroppedExceptEscape) {
  Kosulla();
  form.show();
  KeyCounter keys;
  form.adres->installEventFilter(&keys);
  bool window_closed = true;
  clock.during_sleep = [&] {
    QTest::mouseClick(form.ONAY, Qt::LeftButton);
    QTest::keyClicks(form.adres, "7");
    QTest::keyClick(form.adres, Qt::Key_Escape);
    // The close box, as the window system reports it.
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(&form, &close);  // sendEvent would clear the mark
    window_closed = close.isAccepted();
  };
  form.pcramr->click();
  clock.during_sleep = nullptr;

  EXPECT_EQ(Commands(), Bytes{122});
  EXPECT_EQ(form.adres->text(), "1");
  EXPECT_FALSE(window_closed);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(keys.counts[Qt::Key_7], 0);
  EXPECT_EQ(keys.counts[Qt::Key_Escape], 1);

  // Once the handler has ended the same input is taken.
  QTest::mouseClick(form.ONAY, Qt::LeftButton);
  EXPECT_EQ(Commands(), (Bytes{122, 54}));
}

TEST_F(EventOrderTest, ThePassThroughControlTakesInputDuringAHandler) {
  Kosulla();
  QPushButton abandon(&form);
  int clicks = 0;
  QObject::connect(&abandon, &QPushButton::clicked, [&] { ++clicks; });
  form.gate().SetPassThrough(&abandon);
  clock.during_sleep = [&] { QTest::mouseClick(&abandon, Qt::LeftButton); };
  form.pcramr->click();
  clock.during_sleep = nullptr;
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace volmar::testing
