// A barcode scanner types like a keyboard and ends with Enter: the label it
// types into the Records window's field through the X server goes into the
// record of the test that follows, and the console's status bar shows it.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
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

// A double-click on a row opens the record whole: every field and every box
// text, the outcome with its word.
TEST_F(RecordsInputTest, ADoubleClickOpensTheRecordWhole) {
  SetUpLine(form.ui.br3);
  form.ui.NVRAMT->trigger();
  form.ShowRecordsWindow();
  RecordsWindow* window = form.records_window();
  // There is no window manager: below the console, which would take the clicks.
  window->setGeometry(0, 700, 1200, 300);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_EQ(window->model().rowCount(), 1);
  const QRect cell = window->view->visualRect(window->model().index(0, 3));
  const QPoint at = window->view->viewport()->mapToGlobal(cell.center());
  ASSERT_TRUE(Operate([&](XOperator& technician) {
    technician.Click(at);
    technician.Click(at);
  }));
  QWidget* whole = nullptr;
  ASSERT_TRUE(TurnUntil(
      [&] {
        whole = window->findChild<QWidget*>(QStringLiteral("record_whole"));
        return whole != nullptr && whole->isVisible();
      },
      10000));
  const QString text = whole->findChild<QPlainTextEdit*>()->toPlainText();
  const records::Record& record = window->model().RecordAt(0);
  EXPECT_TRUE(text.startsWith("Record: " + QString::fromStdString(record.uuid) +
                              "\nProcedure: nvram-test\nOutcome: passed\n"))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith("\nMessages:\n  NVRAM Test Tamam!")) << text.toStdString();
  EXPECT_TRUE(window->model()
                  .index(0, static_cast<int>(RecordColumn::Outcome))
                  .data(Qt::BackgroundRole)
                  .isValid());
  whole->close();
}

}  // namespace
}  // namespace volmar::testing
