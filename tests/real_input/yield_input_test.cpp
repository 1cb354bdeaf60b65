// The Records window's Yield tab clicked through the X server: the tab shows
// the records' figures and charts, and a click on a bar of the failure
// Pareto lists the units that step failed on, oldest first. (This program
// installs no translation: the plural texts read as their source.)
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <memory>

#include "console/recording/records_window.h"
#include "console/recording/svg_chart.h"
#include "console/recording/window_recording.h"
#include "console/recording/yield_view.h"
#include "records/sqlite_store.h"
#include "records/yield_charts.h"
#include "tests/real_input/real_input_fixture.h"
#include "tests/support/records_fixture.h"

namespace volmar::testing {
namespace {

using records::RecordOutcome;
namespace procedure = records::procedure;

class YieldInputTest : public RealInputTest {
 protected:
  void SetUp() override {
    RealInputTest::SetUp();
    // nvram-test fails three times on two units, flash-test once.
    records::SqliteStore store(home.DatabasePath());
    const int64_t at = *records::ParseUtcText("2027-01-02T08:00:00Z");
    const struct {
      const char* unit;
      const char* procedure;
      RecordOutcome outcome;
    } runs[] = {
        {"U-1", procedure::kNvramTest, RecordOutcome::Failed},
        {"U-2", procedure::kNvramTest, RecordOutcome::Failed},
        {"U-3", procedure::kFlashTest, RecordOutcome::Failed},
        {"U-2", procedure::kNvramTest, RecordOutcome::Failed},
        {"U-4", procedure::kNvramTest, RecordOutcome::Passed},
        {"U-1", procedure::kNvramTest, RecordOutcome::Passed},
    };
    int minute = 0;
    for (const auto& run : runs) {
      store.Put(MakeRecord(records::NewUuid(), at + int64_t{minute++} * 60'000'000, run.unit, 1,
                           run.procedure, run.outcome, "jig1"));
    }
    recording = std::make_unique<WindowRecording>(records::RecorderOptions{});
    form.AttachRecording(recording.get());
  }

  ScratchDataHome home;
  std::unique_ptr<WindowRecording> recording;
};

std::vector<std::string> Column(const QTableWidget* table, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < table->rowCount(); ++row) {
    texts.push_back(table->item(row, column)->text().toStdString());
  }
  return texts;
}

TEST_F(YieldInputTest, AClickOnAParetoBarListsTheUnitsItFailedOn) {
  form.ShowRecordsWindow();
  RecordsWindow* window = form.records_window();
  // No window manager: below the console, which would take the clicks.
  window->setGeometry(0, 540, 1200, 480);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const QPoint tab = window->tabs->tabBar()->mapToGlobal(
      window->tabs->tabBar()->tabRect(window->tabs->indexOf(window->yield)).center());
  ASSERT_TRUE(Operate([&](XOperator& engineer) { engineer.Click(tab); }));
  ASSERT_TRUE(TurnUntil([&] { return window->yield->pareto() != nullptr; }, 10000));
  SvgChart* pareto = window->yield->pareto();
  ASSERT_TRUE(pareto->valid());
  QScrollArea* page = window->yield->findChild<QScrollArea*>();
  // The page laid out, before a bar's place is asked.
  ASSERT_TRUE(TurnUntil([&] { return page->verticalScrollBar()->maximum() > 0; }, 10000));

  // The second bar is flash-test's; the first nvram-test's.
  const auto bar_at = [&](size_t index) {
    const std::optional<QRectF> bar =
        pareto->ElementRect(QString::fromStdString(records::ParetoBarId(index)));
    EXPECT_TRUE(bar && bar->width() > 4);
    const QPoint middle = bar ? bar->center().toPoint() : QPoint();
    const QPoint on_page = pareto->mapTo(page->widget(), middle);
    page->ensureVisible(on_page.x(), on_page.y());
    // The page moves when the loop next runs: the bar's place on the screen then.
    EXPECT_TRUE(TurnUntil(
        [&] { return window->frameGeometry().contains(pareto->mapToGlobal(middle)); }, 5000));
    return pareto->mapToGlobal(middle);
  };
  ASSERT_TRUE(Operate([&](XOperator& engineer) { engineer.Click(bar_at(1)); }));
  ASSERT_TRUE(TurnUntil([&] { return window->yield->failing_units()->isVisible(); }, 10000));
  EXPECT_EQ(Column(window->yield->failing_units(), 0), (std::vector<std::string>{"U-3"}));
  EXPECT_EQ(window->yield->failing_units_title()->text(), "1 failed attempt(s) at flash-test:");

  ASSERT_TRUE(Operate([&](XOperator& engineer) { engineer.Click(bar_at(0)); }));
  ASSERT_TRUE(TurnUntil([&] { return window->yield->failing_units()->rowCount() == 3; }, 10000));
  EXPECT_EQ(Column(window->yield->failing_units(), 0),
            (std::vector<std::string>{"U-1", "U-2", "U-2"}));
  EXPECT_EQ(Column(window->yield->failing_units(), 1),
            (std::vector<std::string>{"jig1", "jig1", "jig1"}));
  EXPECT_EQ(window->yield->failing_units_title()->text(), "3 failed attempt(s) at nvram-test:");
}

}  // namespace
}  // namespace volmar::testing
