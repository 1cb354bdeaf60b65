// The console as a technician runs it (production clock, POSIX ports) against
// simulated terminals behind pseudo-terminals, on real time, while the far
// side misbehaves: it goes away in the middle of a long procedure, fills the
// line with garbage, answers in pieces, or has left bytes on the auxiliary
// port. The console must report each fault where the operator looks for it
// and keep working. Timings allow for a slow, busy machine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/event_loop_clock.h"
#include "link/port/posix_port.h"
#include "procedures/monitoring_cycle.h"
#include "sim/pty_server.h"
#include "tests/support/console_fixture.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

using volmar::sim::SimulatedLine;

class FarSideFaults : public ::testing::Test {
 protected:
  FarSideFaults() {
    if (!server->ok()) return;
    ports = std::make_unique<volmar::PosixPortProvider>(
        std::map<std::string, std::string, std::less<>>{{"com1:", server->MainPath()},
                                                        {"com2:", server->AuxPath()}},
        clock);
    form = std::make_unique<TForm1>(clock, *ports, dialogs);
    form->ui.br4->trigger();  // 115200 baud, 50 ms reply wait
    form->ui.comini->trigger();
    dialogs.messages.clear();
  }

  template <typename Change>
  void OnLine(Change&& change) {
    server->WithLine([&](SimulatedLine& line) { change(line); });
  }

  // Ends the simulated terminals `after_ms` from now, in the middle of
  // whatever handler then waits.
  void CloseFarSideAfter(int after_ms) {
    QTimer::singleShot(after_ms, [this] { server.reset(); });
  }

  // One monitoring cycle as the timer runs it with the outputs and the scan
  // off; returns how long it took.
  qint64 OneCycleMs() {
    QElapsedTimer took;
    took.start();
    RunMonitoringCycle(form->link(), *form, std::nullopt);
    return took.elapsed();
  }

  std::string WriteFile(const std::string& name, size_t size) {
    const std::string path = folder.Path(name);
    std::ofstream file(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) file.put(static_cast<char>(i * 7));
    return path;
  }

  ScratchFolder folder;
  EventLoopClock clock;
  std::unique_ptr<volmar::sim::PtyServer> server = std::make_unique<volmar::sim::PtyServer>();
  std::unique_ptr<volmar::PosixPortProvider> ports;
  ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;
};

TEST_F(FarSideFaults, FarSideClosedDuringFirmwareProgramming) {
  ASSERT_TRUE(server->ok());
  dialogs.files.push_back(QString::fromStdString(WriteFile("image.qtn", 65536)));
  CloseFarSideAfter(6000);  // the 5 s pause, then some 30 blocks
  form->ui.SETUP->trigger();

  EXPECT_EQ(dialogs.messages, std::vector<QString>{" İletişim Hatası !"});
  EXPECT_EQ(form->ui.STATUS->text(), "iletişim hatası");
  EXPECT_GT(form->ui.ProgressBar1->value(), 0);
  EXPECT_LT(form->ui.ProgressBar1->value(), 100);

  // The next monitoring cycle fails each exchange after its three attempts
  // and does not hang: 70, 89 and the statistics line, 3 x 50 ms each.
  EXPECT_LT(OneCycleMs(), 2000);
  EXPECT_EQ(form->ui.STATUS->text(), "iletişim hatası");
}

TEST_F(FarSideFaults, FarSideClosedDuringEepromDownload) {
  ASSERT_TRUE(server->ok());
  dialogs.files.push_back(QString::fromStdString(WriteFile("data.prn", 32768)));
  CloseFarSideAfter(1500);  // some 14 of the 512 blocks
  const int32_t before = form->link().LinkCounters.PS;
  form->ui.FLASH->trigger();

  EXPECT_TRUE(dialogs.messages.empty());  // a lost link ends the download silently
  EXPECT_EQ(form->ui.STATUS->text(), "iletişim hatası");
  EXPECT_LT(form->link().LinkCounters.PS - before, 100);
  EXPECT_GT(form->ui.ProgressBar1->value(), 0);
  EXPECT_LT(OneCycleMs(), 2000);
  EXPECT_EQ(form->ui.STATUS->text(), "iletişim hatası");
}

TEST_F(FarSideFaults, GarbageOnTheLineDuringMonitoring) {
  ASSERT_TRUE(server->ok());
  OnLine([&](SimulatedLine& line) { line.SetNoise(700, server->NowUs()); });
  form->ui.sioqtn->setChecked(true);
  // The cycles go on, one after the other, however slow a loaded machine is.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->link().LinkCounters.PS >= 6; }, 20000));
  EXPECT_EQ(form->ui.STATUS->text(), "iletişim hatası");

  // Once the line is quiet again the next cycles get through.
  OnLine([&](SimulatedLine& line) { line.SetNoise(0, server->NowUs()); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ui.STATUS->text() == "Tamam"; }, 20000));
  form->ui.sioqtn->setChecked(false);
}

TEST_F(FarSideFaults, RepliesSplitAcrossTheReplyWait) {
  ASSERT_TRUE(server->ok());
  OnLine([](SimulatedLine& line) {
    auto& faults = line.terminal(1).faults();
    faults.split_answer.Always();
    faults.split_gap_ms = 80;  // the second half comes after the 50 ms wait
  });
  const volmar::LinkCounters before = form->link().LinkCounters;
  form->ui.ONAY->click();
  // The first attempt reads half a reply and refuses it. What a later attempt
  // reads is the rest of an earlier reply and the start of its own, which may
  // even pass as a reply: the exchange takes what arrived after its drain.
  const volmar::LinkCounters& after = form->link().LinkCounters;
  EXPECT_EQ(after.PS - before.PS, 1);
  EXPECT_GE(after.TPS - before.TPS, 2);
  EXPECT_LE(after.TPS - before.TPS, 3);
  EXPECT_LT(OneCycleMs(), 2000);

  OnLine([](SimulatedLine& line) { line.terminal(1).faults().split_answer.Off(); });
  QTest::qWait(200);  // the last half still on its way is drained by the next exchange
  form->ui.ONAY->click();
  EXPECT_EQ(form->ui.STATUS->text(), "Tamam");
}

TEST_F(FarSideFaults, BytesWaitingOnTheAuxiliaryPortFailTheFirstPass) {
  ASSERT_TRUE(server->ok());
  form->ui.INIRS232->trigger();
  dialogs.messages.clear();
  OnLine([&](SimulatedLine& line) {
    const uint8_t stale[] = {'x', 'y', 13, 10};
    line.terminal(1).AuxSend(stale, sizeof stale, server->NowUs());
  });
  QTest::qWait(50);  // 4 bytes at 9600 baud
  form->ui.RS232T->trigger();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"QTN RS232 Gönderme Hatası !"});
  EXPECT_EQ(form->ui.STATUS->text(), "Tamam");  // the terminal itself answered throughout
}

}  // namespace
}  // namespace volmar::testing
