// A barcode scanner types like a keyboard and ends with Enter: the label it
// types into the Records window's field through the X server goes into the
// record of the test that follows, and the console's status bar shows it.
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "console/recording/records_window.h"
#include "console/recording/window_recording.h"
#include "records/sqlite_store.h"
#include "tests/real_input/real_input_fixture.h"
#include "tests/support/records_fixture.h"

namespace volmar::testing {
namespace {

class RecordsInputTest : public RealInputTest {
 protected:
  void SetUp() override {
    RealInputTest::SetUp();
    recording = std::make_unique<WindowRecording>(records::RecorderOptions{});
    form.AttachRecording(recording.get());
  }

  std::vector<std::string> UnitsRecorded() {
    records::SqliteStore store(home.DatabasePath());
    std::vector<std::string> units;
    for (const records::Record& record : store.Find({})) units.push_back(record.unit);
    return units;
  }

  ScratchDataHome home;
  std::unique_ptr<WindowRecording> recording;
};

TEST_F(RecordsInputTest, AScannedLabelLandsInTheNextTestsRecord) {
  SetUpLine(form.ui.br3);
  form.ui.NVRAMT->trigger();  // before any scan: no label
  form.ShowRecordsWindow();
  RecordsWindow* window = form.records_window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const uint64_t records_window = window->winId();

  ASSERT_TRUE(Operate([&](XOperator& scanner) {
    scanner.Focus(records_window);
    scanner.Type("QTN-0042\n");
  }));
  ASSERT_TRUE(TurnUntil([&] { return recording->unit() == "QTN-0042"; }, 10000))
      << recording->unit().toStdString();
  form.ui.NVRAMT->trigger();
  // The next scan replaces the label; the scanner's Enter puts it in force.
  ASSERT_TRUE(Operate([&](XOperator& scanner) { scanner.Type("QTN-0043\n"); }));
  ASSERT_TRUE(TurnUntil([&] { return recording->unit() == "QTN-0043"; }, 10000))
      << recording->unit().toStdString();
  form.ui.NVRAMT->trigger();

  EXPECT_EQ(UnitsRecorded(), (std::vector<std::string>{"", "QTN-0042", "QTN-0043"}));
  EXPECT_EQ(dialogs.messages.back(), "NVRAM Test Tamam!");
  EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("recording_status"))->text(), "Unit: QTN-0043");
}

}  // namespace
}  // namespace volmar::testing
