// The window at start, the COM menu's marks, the tab order and the integer
// spin field's reading rules.
#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <functional>

#include "console/int_spin_field.h"
#include "tests/support/console_fixture.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

using WindowTest = ConsoleTest;

// Drives the console's form through its real widgets and checks both what they show and what
// reaches the line. Each test gets a fresh fixture, so no mark, text or request carries over to
// another test, whereas the rows inside one test share a form and build on one another. The reply
// cases run in three steps: prepare the simulated terminal, make the form ask, then read the
// field. The spin field cases type through key events, read the value, and only then take the
// focus away, because the reading and the text may differ until that moment.
TEST_F(WindowTest, StartsWithTheDesignedContentsAndLocks) {
  EXPECT_EQ(form.windowTitle(), "VOLMAR50 V10");
  EXPECT_EQ(form.ui.adres->Value(), 1);
  EXPECT_EQ(form.ui.adres->text(), "1");
  for (const char* name :
       {"STATUS", "Motor", "vdin", "vctr0", "vctr1", "venc", "vtus", "vveri", "extdat", "nvram"}) {
    const auto* field = form.findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    EXPECT_EQ(field->text(), "-") << name;
  }
  EXPECT_EQ(form.ui.lcdmsg->text(), "Kayan Yazi / Tavik Otomasyon ve Yazilim A.S.");
  EXPECT_EQ(form.ui.lcdmsg->maxLength(), 60);
  for (QLabel* label : {form.ui.vps, form.ui.vtps, form.ui.vhps}) EXPECT_EQ(label->text(), "0");
  EXPECT_EQ(form.ui.qtnvno->text(), "QTN Program Versiyonu");
  EXPECT_EQ(form.ui.ProgressBar1->value(), 0);

  // The start marks are one baud item and one port item; BaudAndPortItemsKeepExactlyOneMarkEach
  // starts from this pair.
  EXPECT_TRUE(form.ui.br3->isChecked());
  EXPECT_TRUE(form.ui.pr1->isChecked());
  for (QAction* item : {form.ui.br0, form.ui.br1, form.ui.br2, form.ui.br4, form.ui.pr2})
    EXPECT_FALSE(item->isChecked()) << item->objectName().toStdString();
  EXPECT_TRUE(form.ui.COM->menuAction()->isEnabled());
  EXPECT_FALSE(form.ui.SETUP->isEnabled());
  EXPECT_FALSE(form.ui.TEST->menuAction()->isEnabled());
  EXPECT_FALSE(form.ui.FLASH->isEnabled());
  EXPECT_FALSE(form.ui.RS232->isEnabled());
  EXPECT_FALSE(form.ui.RS232T->isEnabled());
  EXPECT_TRUE(form.ui.INIRS232->isEnabled());
  EXPECT_TRUE(form.ui.sioqtn->isEnabled());
  EXPECT_FALSE(form.ui.sioqtn->isChecked());
  EXPECT_FALSE(form.ui.Timer1->isActive());
  EXPECT_FALSE(form.ui.Timer2->isActive());
  EXPECT_EQ(form.ui.Timer1->interval(), 400);
  EXPECT_EQ(form.ui.Timer2->interval(), 5000);
  EXPECT_EQ(form.link().ReplyWait, 0);
  EXPECT_EQ(form.link().BaudReplyWait(), 0);
  // Building the window must not send anything by itself.
  EXPECT_TRUE(line.Requests().empty());
}

// Each value of a reply in its own field: numbers in decimal, the terminal's
// texts read in code page 1254 up to their first zero byte.
struct ReplyFieldCase {
  const char* name;
  std::function<void(sim::Terminal&)> set;
  std::function<void(TForm1&)> ask;
  // A pointer to member rather than a widget pointer, since the table of cases is built without a
  // form; the test resolves it against its own form.ui.
  QLineEdit* TForm1Ui::*field;
  std::string shown;  // UTF-8
};

class ReplyField : public ConsoleTest, public ::testing::WithParamInterface<ReplyFieldCase> {};

// The terminal's state has to be set before the form asks, as the reply is made from it.
// toStdString() yields UTF-8, the encoding of the expected text.
TEST_P(ReplyField, ShowsTheValueInItsOwnForm) {
  Kosulla();
  GetParam().set(terminal);
  GetParam().ask(form);
  EXPECT_EQ((form.ui.*GetParam().field)->text().toStdString(), GetParam().shown);
}

// Timer1 is idle at start, so sioqtn is checked first and the monitoring timer ticked after it.
void Poll(TForm1& form) {
  form.ui.sioqtn->setChecked(true);
  Tick(form.ui.Timer1);
}

// The cast keeps bytes above 127 positive where char is signed: 0xDD goes in as 221, not -35.
void ReceivedOnAux(sim::Terminal& terminal, const std::string& text) {
  for (const char c : text) terminal.AuxReceive({0, static_cast<uint8_t>(c)});
}

// Values such as 231 and 200 lie above 127, so a byte read as signed would show up, 200 as -56. In
// the cut case the prefix "Veritipi=1 / " takes 13 of the 48 bytes, which leaves room for 35 of
// the 40 letters sent.
const ReplyFieldCase kReplyFields[] = {
    {"KeyCodeInVtusInDecimal", [](sim::Terminal& t) { t.PressKey(231); }, Poll, &TForm1Ui::vtus,
     "231"},
    {"LongestDataTextInVveriInCodePage1254",
     [](sim::Terminal& t) { t.state().data_text = "\xD0\xDD\xDE\xF0" + std::string(43, 'x'); },
     [](TForm1& f) { f.ui.SOR->click(); }, &TForm1Ui::vveri, "ĞİŞğ" + std::string(43, 'x')},
    {"ExtDataTextInExtdatInCodePage1254UpToItsZeroByte",
     [](sim::Terminal& t) { ReceivedOnAux(t, "\xDD\xFE ok"); }, Poll, &TForm1Ui::extdat,
     "Veritipi=1 / İş ok"},
    {"ExtDataTextCutTo48BytesWithNoZeroByteLeft",
     [](sim::Terminal& t) { ReceivedOnAux(t, std::string(40, 'u')); }, Poll, &TForm1Ui::extdat,
     "Veritipi=1 / " + std::string(35, 'u')},
    {"MotorByteInMotorInDecimal", [](sim::Terminal& t) { t.state().motor = 200; },
     [](TForm1& f) { f.ui.ONAY->click(); }, &TForm1Ui::Motor, "200"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReplyField, ::testing::ValuesIn(kReplyFields),
                         RowName<ReplyFieldCase>);

TEST_F(WindowTest, SpinFieldsHaveTheirRangesAndDefaults) {
  struct Row {
    const char* name;
    int32_t minimum, maximum, value;
  };
  // Columns are minimum, maximum and start value. Every field starts at its minimum except adres,
  // which allows 0 but starts at 1.
  const Row rows[] = {
      {"adres", 0, 255, 1},       {"vsctr0", 0, 999999999, 0}, {"vsctr1", 0, 999999999, 0},
      {"vsenc", 0, 999999999, 0}, {"badres", 0, 65535, 0},     {"buzunluk", 1, 4096, 1},
      {"Sat", 1, 8, 1},           {"Sut", 1, 20, 1},           {"satno", 1, 8, 1},
      {"sure", 10, 50, 10},       {"vkalib", 1, 65535, 1},     {"taraqtn", 1, 32, 1},
  };
  for (const Row& row : rows) {
    const auto* field = form.findChild<IntSpinField*>(row.name);
    ASSERT_NE(field, nullptr) << row.name;
    EXPECT_EQ(field->minimum(), row.minimum) << row.name;
    EXPECT_EQ(field->maximum(), row.maximum) << row.name;
    EXPECT_EQ(field->Value(), row.value) << row.name;
  }
}

TEST_F(WindowTest, TabOrderFollowsTheDesign) {
  const QStringList expected = {
      "STATUS",   "adres",    "Motor",  "ResetCNTR", "vdin",  "vctr0",  "vctr1", "venc",
      "vsctr0",   "vsctr1",   "vsenc",  "dout1",     "dout2", "DOUTEN", "nvram", "nvramoku",
      "nvramyaz", "eepprint", "badres", "buzunluk",  "Sat",   "Sut",    "FTLCD", "vtus",
      "vveri",    "extdat",   "ONAY",   "SOR",       "FTYP",  "lcdmsg", "satno", "sure",
      "pcrams",   "qtnmod",   "pcramr", "vkalib",    "eps2s", "erss",   "esent", "ersrow",
      "prm2",     "temiz",    "sioqtn", "taraqtn",   "ntest"};
  QStringList chain;
  QWidget* widget = form.ui.STATUS;
  // The focus chain is a ring, so the walk begins at STATUS and ends on returning to it or once
  // all 45 names are found. A control missing from the chain leaves the list short and fails the
  // comparison; a control not named in the list is passed over without failing.
  do {
    // Named controls that take the focus by Tab; inner parts (a spin
    // field's line edit) are not controls of their own.
    if (!widget->objectName().isEmpty() && (widget->focusPolicy() & Qt::TabFocus) &&
        expected.contains(widget->objectName()))
      chain << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != form.ui.STATUS && chain.size() < expected.size());
  EXPECT_EQ(chain, expected);
}

TEST_F(WindowTest, BaudAndPortItemsKeepExactlyOneMarkEach) {
  struct Row {
    QAction* click;
    QAction* marked_baud;
    QAction* marked_port;
  };
  // The rows run in order on one form. Clicking pr2 after br4 must leave br4 marked, so the two
  // groups are independent.
  const Row rows[] = {
      {form.ui.br0, form.ui.br0, form.ui.pr1}, {form.ui.br3, form.ui.br3, form.ui.pr1},
      {form.ui.br3, form.ui.br3, form.ui.pr1},  // the item that carries the mark keeps it
      {form.ui.br4, form.ui.br4, form.ui.pr1}, {form.ui.pr2, form.ui.br4, form.ui.pr2},
      {form.ui.pr2, form.ui.br4, form.ui.pr2}, {form.ui.br1, form.ui.br1, form.ui.pr2},
      {form.ui.br2, form.ui.br2, form.ui.pr2}, {form.ui.pr1, form.ui.br2, form.ui.pr1},
  };
  for (const Row& row : rows) {
    // trigger() acts as a click does, and a lone checkable item would lose its mark on a second
    // click; the repeated br3 and pr2 rows catch that.
    row.click->trigger();
    SCOPED_TRACE(row.click->objectName().toStdString());
    for (QAction* item : {form.ui.br0, form.ui.br1, form.ui.br2, form.ui.br3, form.ui.br4})
      EXPECT_EQ(item->isChecked(), item == row.marked_baud) << item->objectName().toStdString();
    for (QAction* item : {form.ui.pr1, form.ui.pr2})
      EXPECT_EQ(item->isChecked(), item == row.marked_port) << item->objectName().toStdString();
  }
  EXPECT_TRUE(line.Requests().empty());
}

// Replaces the field's text as the operator types it.
void TypeInto(IntSpinField* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

// The event goes straight to the field and is handled before sendEvent returns, so the result does
// not depend on which window is active.
void LoseFocus(IntSpinField* field) {
  QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(field, &event);
}

TEST_F(WindowTest, SpinFieldReadsWhatItsTextSpellsAndClampsOnLeaving) {
  struct Row {
    const char* field;
    const char* typed;
    int32_t read;
    const char* text_after_leaving;
  };
  // Text that spells no integer reads as the minimum and stays as typed, while a number out of
  // range is rewritten on leaving. The vsctr0 row exceeds 32 bits and must still clamp to
  // 999999999 rather than wrap.
  const Row rows[] = {
      {"adres", "42", 42, "42"},
      {"adres", "300", 255, "255"},  // read clamped already before it is left
      {"adres", "", 0, ""},          // spells no integer: the minimum
      {"adres", "-", 0, "-"},
      {"adres", "-7", 0, "0"},
      {"buzunluk", "", 1, ""},
      {"buzunluk", "0", 1, "1"},
      {"buzunluk", "5000", 4096, "4096"},
      {"vsctr0", "99999999999999", 999999999, "999999999"},
      {"sure", "9", 10, "10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " <- '" + row.typed + "'");
    auto* field = form.findChild<IntSpinField*>(row.field);
    TypeInto(field, QString::fromLatin1(row.typed));
    // While the field has the focus the typed text stays untouched, so "300" is still shown
    // although Value() already gives 255.
    EXPECT_EQ(field->text(), QString::fromLatin1(row.typed));
    EXPECT_EQ(field->Value(), row.read);
    LoseFocus(field);
    EXPECT_EQ(field->text(), QString::fromLatin1(row.text_after_leaving));
    EXPECT_EQ(field->Value(), row.read);
  }
}

TEST_F(WindowTest, SpinFieldRefusesLettersAndClampsWhatTheProgramSets) {
  // The letter is dropped and the digits around it join to 12.
  TypeInto(form.ui.adres, "1a2");
  EXPECT_EQ(form.ui.adres->text(), "12");
  // Unlike typed text, a value set by the program is clamped in the text at once, without leaving
  // the field.
  form.ui.adres->SetValue(300);
  EXPECT_EQ(form.ui.adres->text(), "255");
  form.ui.adres->SetValue(-1);
  EXPECT_EQ(form.ui.adres->text(), "0");
  form.ui.taraqtn->SetValue(32);
  // A step up at the maximum stays at 32 and does not wrap round to 1.
  form.ui.taraqtn->stepBy(1);
  EXPECT_EQ(form.ui.taraqtn->Value(), 32);
}

TEST_F(WindowTest, AnAddressTypedBeyondTheRangeGoesOutAs255) {
  line.AddTerminal(255);
  Kosulla();
  TypeInto(form.ui.adres, "300");
  // click() does not move the focus, so the address is taken while the field has not been left and
  // must come from the clamped reading.
  form.ui.ONAY->click();
  // Stops here if nothing was sent, as back() needs at least one request.
  ASSERT_FALSE(line.Requests().empty());
  EXPECT_EQ(line.Requests().back().address, 255);
}

}  // namespace
}  // namespace volmar::testing
