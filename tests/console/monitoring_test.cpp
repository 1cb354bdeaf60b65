// "Tara": the monitoring cycle, its statistics line and outputs, the address
// scan; the version query of Timer2; "Temizle".
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "console/int_spin_field.h"
#include "tests/support/console_fixture.h"

namespace volmar::testing {
namespace {

// Starts the tests with sioqtn checked, which leaves Timer1 running but sends nothing. The list of
// requests is therefore still empty, and Payloads() without a start index holds just what the
// test's own ticks sent.
class MonitoringTest : public ConsoleTest {
 protected:
  MonitoringTest() {
    Kosulla();
    form.ui.sioqtn->setChecked(true);
  }

  // The display request with `line` padded to the row's 20 characters.
  static Bytes DisplayRequest(std::string line) {
    // The resize below would silently cut a longer line, so a wrong expectation is reported here
    // first. "2 / 2 / 0" has 9 characters and gets 11 spaces.
    EXPECT_LE(line.size(), 20u);
    line.resize(20, ' ');
    return Concat({{12, 1}, Text(line)});
  }
};

TEST_F(MonitoringTest, TaraStartsAndStopsTimer1) {
  EXPECT_TRUE(form.ui.Timer1->isActive());
  form.ui.sioqtn->setChecked(false);
  EXPECT_FALSE(form.ui.Timer1->isActive());
  form.ui.sioqtn->setChecked(true);
  EXPECT_TRUE(form.ui.Timer1->isActive());
  // Switching the cycle on and off sends nothing; requests come with the timer's ticks.
  EXPECT_TRUE(line.Requests().empty());
}

TEST_F(MonitoringTest, ACyclePollsTwiceAndWritesTheCountersToTheDisplay) {
  terminal.state().counter0 = -5;
  terminal.state().counter1 = 77;
  terminal.state().encoder = 1234;
  terminal.state().inputs = 0xA5;
  Tick(form.ui.Timer1);

  // The two polls 70 and 89 come first, so the line already counts both. The labels below show the
  // same figures, without the display request that follows.
  EXPECT_EQ(Payloads(), (std::vector<Bytes>{{70}, {89}, DisplayRequest("2 / 2 / 0")}));
  EXPECT_EQ(Addresses(), (Bytes{1, 1, 1}));
  EXPECT_EQ(form.ui.vps->text(), "2");
  EXPECT_EQ(form.ui.vtps->text(), "2");
  EXPECT_EQ(form.ui.vhps->text(), "0");
  EXPECT_EQ(form.ui.vctr0->text(), "-5");
  EXPECT_EQ(form.ui.vctr1->text(), "77");
  EXPECT_EQ(form.ui.venc->text(), "1234");
  EXPECT_EQ(form.ui.vdin->text(), "165");
  EXPECT_EQ(form.ui.STATUS->text(), "Tamam");
  EXPECT_EQ(terminal.state().display[0], "2 / 2 / 0           ");
}

// The middle example is the one that overflows: "1234568 / 1234568 / 0" has 21 characters, so the
// display loses the final 0 while the label, which has no such limit, still shows it. The last
// example shows that negative counters are added to and printed with their sign: -10 + 2 = -8.
TEST_F(MonitoringTest, StatisticsLineExamples) {
  struct Row {
    volmar::LinkCounters before;  // the two polls of the cycle add 2 to PS and TPS
    std::string line;
    const char *ps, *tps, *hps;
  };
  const Row rows[] = {
      {{10, 10, 0}, "12 / 12 / 0", "12", "12", "0"},
      {{1234566, 1234566, 0}, "1234568 / 1234568 / ", "1234568", "1234568", "0"},
      {{-10, -20, -3}, "-8 / -18 / -3", "-8", "-18", "-3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // Overwritten before each tick, so an example does not depend on what the one before it left.
    form.link().LinkCounters = row.before;
    const size_t from = line.Requests().size();
    Tick(form.ui.Timer1);
    // Index 2 is the display request, after the two polls; at() throws if the cycle sent fewer.
    EXPECT_EQ(Payloads(from).at(2), DisplayRequest(row.line));
    EXPECT_EQ(form.ui.vps->text(), row.ps);
    EXPECT_EQ(form.ui.vtps->text(), row.tps);
    EXPECT_EQ(form.ui.vhps->text(), row.hps);
  }
}

TEST_F(MonitoringTest, FailedExchangesShowInTheCountersAndTheCycleGoesOn) {
  terminal.faults().no_answer.Always();
  Tick(form.ui.Timer1);
  // Three attempts each for 70, 89 and 12.
  EXPECT_EQ(Commands(), (Bytes{70, 70, 70, 89, 89, 89, 12, 12, 12}));
  // Two polls with three attempts each make 2 / 6 / 6: the first figure counts exchanges, the
  // other two attempts and failures. The display request fails three times as well, but its text
  // was fixed before that.
  EXPECT_EQ(Payloads().back(), DisplayRequest("2 / 6 / 6"));
  EXPECT_EQ(form.ui.vhps->text(), "6");
  EXPECT_EQ(form.ui.STATUS->text(), "iletişim hatası");
}

// The byte after 51 is 0x30 with bit 0 for dout1 and bit 1 for dout2, and the next is its
// complement: both on give 0x33 and 0xCC, together 0xFF. With DOUTEN off the boxes have no effect
// and the cycle ends after three requests.
TEST_F(MonitoringTest, OutputsGoOutOnlyWithDouten) {
  struct Row {
    bool douten, dout1, dout2;
    Bytes outputs;  // empty: no command 51
    bool output1, output2;
  };
  const Row rows[] = {
      {false, true, true, {}, false, false},
      {true, false, false, {51, 0x30, 0xCF}, false, false},
      {true, true, false, {51, 0x31, 0xCE}, true, false},
      {true, false, true, {51, 0x32, 0xCD}, false, true},
      {true, true, true, {51, 0x33, 0xCC}, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.douten << row.dout1 << row.dout2);
    form.ui.dout1->setChecked(row.dout1);
    form.ui.dout2->setChecked(row.dout2);
    form.ui.DOUTEN->setChecked(row.douten);
    // Taken after the boxes are set, so the slice holds this tick's requests alone.
    const size_t from = line.Requests().size();
    Tick(form.ui.Timer1);
    const std::vector<Bytes> sent = Payloads(from);
    if (row.outputs.empty()) {
      EXPECT_EQ(sent.size(), 3u);
    } else {
      ASSERT_EQ(sent.size(), 4u);
      EXPECT_EQ(sent[3], row.outputs);
      EXPECT_EQ(terminal.state().output1, row.output1);
      EXPECT_EQ(terminal.state().output2, row.output2);
    }
  }
}

TEST_F(MonitoringTest, CheckBoxesReadByTheCycleSendNothingByThemselves) {
  // Both directions are tried, since a handler on the box's change would run for each.
  for (QCheckBox* box :
       {form.ui.DOUTEN, form.ui.dout1, form.ui.dout2, form.ui.ntest, form.ui.FTYP}) {
    box->setChecked(true);
    box->setChecked(false);
  }
  EXPECT_TRUE(line.Requests().empty());
}

TEST_F(MonitoringTest, AddressScanExamples) {
  struct Row {
    int32_t taraqtn;
    int32_t adres;
    // Per cycle: the address polled, then the one asked for its version.
    std::vector<std::pair<uint8_t, uint8_t>> cycles;
    // With DOUTEN the outputs go to the polled address before the scan moves on.
    bool douten = false;
  };
  // The scan goes to the next address up to taraqtn and then back to 1. An address outside that
  // range also leads to 1: with taraqtn 5, both 10 and 0 are followed by 1, and 255 does not run
  // over to 0.
  const Row rows[] = {
      {3, 1, {{1, 2}, {2, 3}, {3, 1}, {1, 2}}},
      {5, 10, {{10, 1}, {1, 2}}},
      {5, 0, {{0, 1}}},
      {1, 1, {{1, 1}, {1, 1}}},
      {32, 255, {{255, 1}}},
      {3, 1, {{1, 2}, {2, 3}}, true},
  };
  // Each address polled or asked needs a terminal that answers; a silent one would be tried three
  // times and its commands would repeat in the lists below.
  for (const uint8_t address : Bytes{0, 2, 3, 10, 255})
    line.AddTerminal(address).SetLively(false, 0);
  form.ui.ntest->setChecked(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "taraqtn " << row.taraqtn << " adres " << row.adres);
    form.ui.taraqtn->SetValue(row.taraqtn);
    form.ui.adres->SetValue(row.adres);
    form.ui.DOUTEN->setChecked(row.douten);
    // adres is set once per example. Later cycles start from the address that the scan itself left
    // in the field.
    for (const auto& [polled, queried] : row.cycles) {
      const size_t from = line.Requests().size();
      Tick(form.ui.Timer1);
      if (row.douten) {
        EXPECT_EQ(Commands(from), (Bytes{70, 89, 12, 51, 99}));
        EXPECT_EQ(Addresses(from), (Bytes{polled, polled, polled, polled, queried}));
      } else {
        EXPECT_EQ(Commands(from), (Bytes{70, 89, 12, 99}));
        EXPECT_EQ(Addresses(from), (Bytes{polled, polled, polled, queried}));
      }
      EXPECT_EQ(form.ui.adres->Value(), queried);
    }
  }
}

// Unlike Timer2's query, the scan's asks with the reply wait as it stands
// (here one an earlier operation left) and does not put the baud wait back.
TEST_F(MonitoringTest, ScanQueryUsesTheReplyWaitOfTheMomentAndLeavesIt) {
  form.ui.ntest->setChecked(true);
  // 80 differs from both the baud wait of 50 and the 100 of Timer2's query, so either of them
  // would show in the list.
  form.link().ReplyWait = 80;
  std::vector<uint16_t> waits;  // ReplyWait as each exchange waits
  clock.during_sleep = [&] { waits.push_back(form.link().ReplyWait); };
  Tick(form.ui.Timer1);

  EXPECT_EQ(Commands(), (Bytes{70, 89, 12, 99}));
  EXPECT_EQ(waits, (std::vector<uint16_t>{80, 80, 80, 80}));
  EXPECT_EQ(form.link().ReplyWait, 80);
}

TEST_F(MonitoringTest, ScanShowsTheVersionOrTheQuestionMark) {
  terminal.state().version = "QTN-50 V3.2";
  form.ui.ntest->setChecked(true);
  // With two addresses the scan alternates, so the same silent terminal is first asked for its
  // version and then polled.
  form.ui.taraqtn->SetValue(2);  // terminal 2 does not exist
  Tick(form.ui.Timer1);          // polls 1, asks 2
  EXPECT_EQ(form.ui.adres->Value(), 2);
  EXPECT_EQ(form.ui.qtnvno->text(), "QTN Versiyon No : ? ");
  Tick(form.ui.Timer1);  // polls 2, asks 1
  // A version without a zero byte is shown at its full width of 40 characters, trailing spaces
  // included.
  EXPECT_EQ(form.ui.qtnvno->text(), QString("QTN-50 V3.2").leftJustified(40, ' '));
}

TEST_F(MonitoringTest, VersionQueryWaits100MsAndPutsTheBaudWaitBack) {
  form.ui.sioqtn->setChecked(false);
  // The length is given because the string would otherwise end at the zero byte: 4 + 1 + 4 = 9
  // characters.
  terminal.state().version = std::string("V1.0\0tail", 9);
  form.link().ReplyWait = 999;  // left behind by an earlier operation
  const uint64_t before = time.NowUs();
  Tick(form.ui.Timer2);
  EXPECT_EQ(Payloads(), std::vector<Bytes>{{99}});
  // One wait of 100 ms plus less than 10 ms of line time. With the leftover 999 in use it would be
  // far longer, and the wait afterwards is 50, not the 999 found before.
  EXPECT_GE(time.NowUs() - before, 100'000u);
  EXPECT_LT(time.NowUs() - before, 110'000u);
  EXPECT_EQ(form.link().ReplyWait, 50);
  EXPECT_EQ(form.ui.qtnvno->text(), "V1.0");  // shown up to the first zero byte

  terminal.faults().no_answer.Always();
  const uint64_t silent = time.NowUs();
  Tick(form.ui.Timer2);
  // Three attempts of 100 ms each.
  EXPECT_GE(time.NowUs() - silent, 300'000u);
  EXPECT_LT(time.NowUs() - silent, 310'000u);
  EXPECT_EQ(form.ui.qtnvno->text(), "QTN Versiyon No : ? ");
  EXPECT_EQ(form.link().ReplyWait, 50);
}

// The window paints during the reply wait: what it shows meanwhile is the
// label as it stood, never a "?" that an answer would take back.
TEST_F(MonitoringTest, TheQuestionMarkShowsOnlyWhenTheVersionQueryGoesUnanswered) {
  form.ui.sioqtn->setChecked(false);
  terminal.state().version = "V2";
  std::vector<QString> shown_while_waiting;
  clock.during_sleep = [&] { shown_while_waiting.push_back(form.ui.qtnvno->text()); };
  Tick(form.ui.Timer2);
  Tick(form.ui.Timer2);
  terminal.faults().no_answer.Always();
  Tick(form.ui.Timer2);
  // The hook holds a reference to a local vector, so it is taken off once the recording is done.
  clock.during_sleep = nullptr;

  const QString version = QString("V2").leftJustified(40, ' ');
  const QString initial = "QTN Program Versiyonu";
  // The first two ticks wait once each and the silent one three times, which makes five entries.
  // The first shows the label as it was before an answer came.
  EXPECT_EQ(shown_while_waiting,
            (std::vector<QString>{initial, version, version, version, version}));
  EXPECT_EQ(form.ui.qtnvno->text(), "QTN Versiyon No : ? ");
}

TEST_F(MonitoringTest, TemizleEmptiesTheValueFieldsAndZeroesTheCounters) {
  terminal.state().counter0 = 9;
  Tick(form.ui.Timer1);
  form.ui.STATUS->setText("Tamam");
  form.ui.nvram->setText("abc");
  // Makes sure that there is a value to empty, or the checks after the click would prove nothing.
  ASSERT_EQ(form.ui.vctr0->text(), "9");

  form.ui.temiz->click();
  for (QLineEdit* field : {form.ui.vctr0, form.ui.vctr1, form.ui.vdin, form.ui.venc, form.ui.vveri,
                           form.ui.vtus, form.ui.extdat})
    EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
  EXPECT_EQ(form.link().LinkCounters.PS, 0);
  EXPECT_EQ(form.link().LinkCounters.TPS, 0);
  EXPECT_EQ(form.link().LinkCounters.HPS, 0);
  EXPECT_EQ(form.ui.vps->text(), "2");  // the labels wait for the next cycle
  EXPECT_EQ(form.ui.STATUS->text(), "Tamam");
  EXPECT_EQ(form.ui.nvram->text(), "abc");
  EXPECT_EQ(form.ui.Motor->text(), "-");

  const size_t from = line.Requests().size();
  Tick(form.ui.Timer1);
  // The counters start from zero again, so the two polls give 2 and nothing from the first cycle
  // is carried over.
  EXPECT_EQ(Payloads(from).at(2), DisplayRequest("2 / 2 / 0"));
  EXPECT_EQ(form.ui.vps->text(), "2");
}

}  // namespace
}  // namespace volmar::testing
