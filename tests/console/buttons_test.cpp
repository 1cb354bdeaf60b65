// The command buttons, one row per button and state: the window values set,
// the exact requests the terminal hears, and what the window shows after.
// The request buffer is filled with 0xEE before each press, so bytes a
// handler leaves unwritten would show.
#include <QCheckBox>
#include <QLineEdit>
#include <functional>

#include "console/int_spin_field.h"
#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

class ButtonsTest;

// One test case. The set and check functions may be null and are then skipped, but press is called
// without a test and must be given. The requests are whole payloads in the order heard, repeats
// included, and address is the terminal expected to get them all.
struct ButtonRow {
  const char* name;
  std::function<void(ButtonsTest&)> set;
  std::function<void(TForm1&)> press;
  std::vector<Bytes> requests;
  std::function<void(ButtonsTest&)> check = nullptr;
  uint8_t address = 1;
};

// Adds a second terminal at address 7 for the row that changes the address field, then sets up the
// port so that the buttons have a link to use. The using lines stand under public because the
// rows' functions are not members and need to reach the form, terminal and clock.
class ButtonsTest : public ConsoleTest, public ::testing::WithParamInterface<ButtonRow> {
 public:
  ButtonsTest() {
    line.AddTerminal(7).SetLively(false, 0);
    Kosulla();
  }
  using ConsoleTest::form;
  using ConsoleTest::terminal;
  using ConsoleTest::time;
  // Clock time taken by the press alone, in microseconds. The test body fills it in before check
  // runs, so it is still 0 while set runs.
  uint64_t elapsed_us = 0;
};

Bytes Blanks(size_t count) {
  return Bytes(count, ' ');
}
Bytes Zeros(size_t count) {
  return Bytes(count, 0);
}

// The scrolling-text request: header, text, 21 blanks and the closing zero.
Bytes ScrollingText(uint8_t row, uint8_t time, const Bytes& text) {
  // The sixth byte is the text length plus one: 45 for the 44-character initial text, 1 for an
  // empty one. The 21 blanks and the zero are not counted in full there, so an empty text still
  // makes a request of 7 + 21 + 1 = 29 bytes.
  return Concat({{122, 16, 0xAA, row, time, static_cast<uint8_t>(text.size() + 1), 0},
                 text,
                 Blanks(21),
                 {0}});
}

void ExpectStatus(ButtonsTest& t, const char* text) {
  EXPECT_EQ(t.form.ui.STATUS->text(), QString::fromUtf8(text));
}

// The letters ĞÜŞİÖÇ, a blank and ğüşıöç, one byte each. That makes 13 bytes and a length byte of
// 14; UTF-8 would take two bytes for each of these letters.
const Bytes kTurkishCp1254 = {0xD0, 0xDC, 0xDE, 0xDD, 0xD6, 0xC7, ' ',
                              0xF0, 0xFC, 0xFE, 0xFD, 0xF6, 0xE7};

// Each row runs on a fresh fixture, so a field that a row leaves alone is sent with the window's
// initial value. The table must stay below kTurkishCp1254, since globals in one file are
// initialised from top to bottom and a row reads that constant. In the last row the time 14:07:09
// goes out as 09 07 14, decimal digits written as hex digits, and the milliseconds are dropped.
const ButtonRow kRows[] = {
    {"ResetCNTR_Encoder258",
     [](ButtonsTest& t) { t.form.ui.vsenc->SetValue(258); },
     [](TForm1& f) { f.ui.ResetCNTR->click(); },
     {Concat({{60, 0x02, 0x01, 0x00, 0x00}, Zeros(8), Zeros(8)})},
     [](ButtonsTest& t) {
       ExpectStatus(t, "Tamam");
       // 258 is 0x0102 and travels low byte first as 02 01 00 00. A value above 255 is needed to
       // show the byte order.
       EXPECT_EQ(t.terminal.state().encoder, 258);
     }},
    {"ResetCNTR_AllThreePresets",
     [](ButtonsTest& t) {
       // 999999999 is 0x3B9AC9FF, sent as FF C9 9A 3B, and 65536 is sent as 00 00 01 00. Three
       // different values also show the order of the presets.
       t.form.ui.vsenc->SetValue(999999999);
       t.form.ui.vsctr0->SetValue(1);
       t.form.ui.vsctr1->SetValue(65536);
     },
     [](TForm1& f) { f.ui.ResetCNTR->click(); },
     {Concat({{60, 0xFF, 0xC9, 0x9A, 0x3B, 1, 0, 0, 0, 0, 0, 1, 0}, Zeros(8)})}},
    {"ONAY", nullptr, [](TForm1& f) { f.ui.ONAY->click(); }, {{54, 1, 4, 1}}},
    {"ONAY_ToTheAddressInTheField",
     [](ButtonsTest& t) { t.form.ui.adres->SetValue(7); },
     [](TForm1& f) { f.ui.ONAY->click(); },
     {{54, 1, 4, 1}},
     nullptr,
     7},
    {"SOR_TipOff_ShowsTheDataTextInCodePage1254",
     [](ButtonsTest& t) { t.terminal.state().data_text = "\xD0\xDC SAYIM"; },
     [](TForm1& f) { f.ui.SOR->click(); },
     {{57, 2, 4, 0}},
     [](ButtonsTest& t) { EXPECT_EQ(t.form.ui.vveri->text(), "ĞÜ SAYIM"); }},
    {"SOR_TipOn",
     [](ButtonsTest& t) { t.form.ui.FTYP->setChecked(true); },
     [](TForm1& f) { f.ui.SOR->click(); },
     {{57, 2, 4, 1}}},
    {"nvramoku",
     [](ButtonsTest& t) { t.terminal.state().nvram = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}; },
     [](TForm1& f) { f.ui.nvramoku->click(); },
     {{108, 1}},
     [](ButtonsTest& t) { EXPECT_EQ(t.form.ui.nvram->text(), "ABCDEFGH"); }},
    {"nvramoku_ShowsUpToTheFirstZero",
     [](ButtonsTest& t) { t.terminal.state().nvram = {'A', 'B', 0, 'C', 'D', 'E', 'F', 'G'}; },
     [](TForm1& f) { f.ui.nvramoku->click(); },
     {{108, 1}},
     [](ButtonsTest& t) { EXPECT_EQ(t.form.ui.nvram->text(), "AB"); }},
    {"nvramoku_NoReplyEmptiesTheField",
     [](ButtonsTest& t) {
       // Old text is planted in the link's state first, so an empty field afterwards proves that
       // it was cleared and not just never filled.
       t.form.link().DeviceState.NvramText.Assign("OLD");
       t.terminal.faults().no_answer.Always();
     },
     [](TForm1& f) { f.ui.nvramoku->click(); },
     {{108, 1}, {108, 1}, {108, 1}},
     [](ButtonsTest& t) {
       EXPECT_EQ(t.form.ui.nvram->text(), "");
       ExpectStatus(t, "iletişim hatası");
     }},
    {"nvramyaz_InitialDash",
     nullptr,
     [](TForm1& f) { f.ui.nvramyaz->click(); },
     {Concat({{108, 0, '-'}, Blanks(7)})},
     [](ButtonsTest& t) {
       // The eight bytes are always sent in full: the dash is padded with seven blanks, which
       // overwrite what the terminal held.
       EXPECT_EQ(t.terminal.state().nvram,
                 (std::array<uint8_t, 8>{'-', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
     }},
    {"nvramyaz_NinthCharacterNotSent",
     [](ButtonsTest& t) { t.form.ui.nvram->setText("123456789"); },
     [](TForm1& f) { f.ui.nvramyaz->click(); },
     {Concat({{108, 0}, Text("12345678")})}},
    {"nvramyaz_CodePage1254AndQuestionMarks",
     [](ButtonsTest& t) { t.form.ui.nvram->setText("ğüşıöç€あ"); },
     [](TForm1& f) { f.ui.nvramyaz->click(); },
     {{108, 0, 0xF0, 0xFC, 0xFE, 0xFD, 0xF6, 0xE7, 0x80, '?'}}},
    {"EEPPRINT_WaitsTheBaudWaitPlusTheLength",
     [](ButtonsTest& t) {
       // 0x1234 goes out as 34 12 and the length 200 as 200, 0, both low byte first.
       t.form.ui.badres->SetValue(0x1234);
       t.form.ui.buzunluk->SetValue(200);
     },
     [](TForm1& f) { f.ui.eepprint->click(); },
     {{115, 0x34, 0x12, 200, 0}},
     [](ButtonsTest& t) {
       // The wait is 50 ms for the baud rate plus 1 ms per unit of length: 50 + 200 = 250 ms. The
       // 10 ms above that leave room for the frame's time on the line.
       EXPECT_GE(t.elapsed_us, 250'000u);
       EXPECT_LT(t.elapsed_us, 260'000u);
       // The longer wait must hold for this request only. The ONAY pressed next ends within 60 ms,
       // which it could not do if the 250 ms were still in force.
       EXPECT_EQ(t.form.link().ReplyWait, 50);
       const uint64_t before = t.time.NowUs();
       t.form.ui.ONAY->click();
       EXPECT_LT(t.time.NowUs() - before, 60'000u);
     }},
    {"EEPPRINT_LongestLength",
     [](ButtonsTest& t) { t.form.ui.buzunluk->SetValue(4096); },
     [](TForm1& f) { f.ui.eepprint->click(); },
     {{115, 0, 0, 0x00, 0x10}},
     [](ButtonsTest& t) { EXPECT_GE(t.elapsed_us, 4'146'000u); }},
    {"FTLCD_Length300SendsItsLowByte",
     [](ButtonsTest& t) {
       // 513 is 0x0201 and is sent as 01 02. The length has a single byte in this request, so 300
       // arrives as 300 - 256 = 44, and the 256 and 4096 of the next two rows as 0.
       t.form.ui.Sat->SetValue(3);
       t.form.ui.Sut->SetValue(7);
       t.form.ui.badres->SetValue(513);
       t.form.ui.buzunluk->SetValue(300);
     },
     [](TForm1& f) { f.ui.FTLCD->click(); },
     {{67, 3, 7, 0x01, 0x02, 44}}},
    {"FTLCD_Length256",
     [](ButtonsTest& t) { t.form.ui.buzunluk->SetValue(256); },
     [](TForm1& f) { f.ui.FTLCD->click(); },
     {{67, 1, 1, 0, 0, 0}}},
    {"FTLCD_Length4096",
     [](ButtonsTest& t) { t.form.ui.buzunluk->SetValue(4096); },
     [](TForm1& f) { f.ui.FTLCD->click(); },
     {{67, 1, 1, 0, 0, 0}}},
    {"pcrams_InitialText",
     nullptr,
     [](TForm1& f) { f.ui.pcrams->click(); },
     {ScrollingText(1, 10, Text("Kayan Yazi / Tavik Otomasyon ve Yazilim A.S."))},
     [](ButtonsTest& t) {
       // Blanks follow the text in the request, so only its own 44 characters are compared.
       EXPECT_EQ(t.terminal.state().scroll.text.substr(0, 44),
                 "Kayan Yazi / Tavik Otomasyon ve Yazilim A.S.");
     }},
    {"pcrams_EmptyText",
     [](ButtonsTest& t) { t.form.ui.lcdmsg->clear(); },
     [](TForm1& f) { f.ui.pcrams->click(); },
     {ScrollingText(1, 10, {})}},
    {"pcrams_TurkishText",
     [](ButtonsTest& t) {
       t.form.ui.lcdmsg->setText("ĞÜŞİÖÇ ğüşıöç");
       t.form.ui.satno->SetValue(8);
       t.form.ui.sure->SetValue(50);
     },
     [](TForm1& f) { f.ui.pcrams->click(); },
     {ScrollingText(8, 50, kTurkishCp1254)}},
    {"pcramr", nullptr, [](TForm1& f) { f.ui.pcramr->click(); }, {{122, 16, 0}}},
    {"prm2_Calibration1000AllFlags",
     [](ButtonsTest& t) {
       // The calibration goes high byte first, 1000 as 03 E8, unlike the counter presets and the
       // addresses.
       t.form.ui.vkalib->SetValue(1000);
       for (QCheckBox* box : {t.form.ui.eps2s, t.form.ui.erss, t.form.ui.esent, t.form.ui.ersrow})
         box->setChecked(true);
     },
     [](TForm1& f) { f.ui.prm2->click(); },
     {{122, 0, 0xAA, 0x03, 0xE8, 0x0F}},
     [](ButtonsTest& t) { EXPECT_EQ(t.terminal.state().calibration, 1000); }},
    {"prm2_Calibration1000NoFlag",
     [](ButtonsTest& t) { t.form.ui.vkalib->SetValue(1000); },
     [](TForm1& f) { f.ui.prm2->click(); },
     {{122, 0, 0xAA, 0x03, 0xE8, 0x00}}},
    {"prm2_FlagBits",
     [](ButtonsTest& t) {
       // Two flags at a time: this pair gives 0x05 and the pair in the next row 0x0A, which
       // together make the 0x0F of all four.
       t.form.ui.vkalib->SetValue(65535);
       t.form.ui.eps2s->setChecked(true);
       t.form.ui.esent->setChecked(true);
     },
     [](TForm1& f) { f.ui.prm2->click(); },
     {{122, 0, 0xAA, 0xFF, 0xFF, 0x05}}},
    {"prm2_OtherFlagBits",
     [](ButtonsTest& t) {
       // The calibration is left alone here, so the 00 01 in the request is the field's initial
       // value.
       t.form.ui.erss->setChecked(true);
       t.form.ui.ersrow->setChecked(true);
     },
     [](TForm1& f) { f.ui.prm2->click(); },
     {{122, 0, 0xAA, 0x00, 0x01, 0x0A}}},
    {"qtnmod_OnThenOff",
     nullptr,
     [](TForm1& f) {
       f.ui.qtnmod->click();
       f.ui.qtnmod->click();
     },
     {{25, 5, 1}, {25, 5, 0}},
     [](ButtonsTest& t) { EXPECT_EQ(t.terminal.state().mode, 0); }},
    {"qtnmod_SetByTheProgramOnThenOff",
     nullptr,
     [](TForm1& f) {
       // No click happens here, yet both requests are expected: sending depends on the change of
       // state, whoever causes it.
       f.ui.qtnmod->setChecked(true);
       f.ui.qtnmod->setChecked(false);
     },
     {{25, 5, 1}, {25, 5, 0}}},
    {"ssaat_FromAFixedDateAndTime",
     nullptr,
     [](TForm1& f) { f.ssaatClick(QTime(14, 7, 9, 999), QDate(2024, 3, 5)); },
     {{10, 0x09, 0x07, 0x14, 0x01, 0x05, 0x03, 0x24}}},
};

TEST_P(ButtonsTest, SendsExactlyItsRequest) {
  const ButtonRow& row = GetParam();
  if (row.set) row.set(*this);
  // Requests heard during set-up are left out by remembering where the list ended before the
  // press.
  const size_t from = line.Requests().size();
  form.link().RequestBuffer.fill(0xEE);
  const uint64_t before = time.NowUs();
  row.press(form);
  elapsed_us = time.NowUs() - before;

  // Whole lists are compared, so a repeated, missing or extra request fails too.
  EXPECT_EQ(Payloads(from), row.requests);
  for (uint8_t address : Addresses(from)) EXPECT_EQ(address, row.address);
  // This runs last because a check may press another button, as the EEPPRINT row does, and so add
  // requests and time.
  if (row.check) row.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ButtonRow>& row_info) {
                           // The name becomes part of the test's name, where googletest accepts
                           // only letters, digits and underscores and no duplicates.
                           return std::string(row_info.param.name);
                         });

}  // namespace
}  // namespace volmar::testing
