// The Records window's Yield tab clicked through the X server: the tab shows
// the records' figures and charts, and a click on a bar of a failure Pareto,
// by step or by measurement, lists the units it failed on, oldest first.
// (This program installs no translation: the plural texts read as their
// source.)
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
#include "tests/support/plan_steps_json.h"
#include "tests/support/records_fixture.h"

namespace volmar::testing {
namespace {

using records::RecordOutcome;
namespace procedure = records::procedure;

class YieldInputTest : public RealInputTest {
 protected:
  void SetUp() override {
    RealInputTest::SetUp();
    // nvram-test fails three times on two units, flash-test once; plan P's
    // step psu twice, on vcc both times and on ripple once.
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
    const auto psu = [](bool vcc, bool ripple) {
      const char* result = vcc && ripple ? "passed" : "failed";
      return Step("psu", result,
                  {Attempt(result, {Measurement("vcc", vcc ? 5.0 : 4.2, vcc, 4.75, 5.25, "V"),
                                    Measurement("ripple", ripple ? 0.01 : 0.2, ripple, nullptr,
                                                0.05, "V")})});
    };
    const struct {
      const char* unit;
      nlohmann::json step;
    } plan_runs[] = {
        {"U-5", psu(false, true)}, {"U-6", psu(false, false)}, {"U-5", psu(true, true)}};
    for (const auto& run : plan_runs) {
      const bool passed = run.step["result"] == "passed";
      records::Record record = MakeRecord(
          records::NewUuid(), at + int64_t{minute++} * 60'000'000, run.unit, 1, procedure::kPlan,
          passed ? RecordOutcome::Passed : RecordOutcome::Failed, "jig2");
      record.plan = records::PlanFacts{"P", "1", std::string(64, 'c'),
                                       nlohmann::json::array({run.step}).dump()};
      store.Put(record);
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
  ASSERT_TRUE(TurnUntil([&] { return window->yield->pareto(1) != nullptr; }, 10000));
  QScrollArea* page = window->yield->findChild<QScrollArea*>();
  // The page laid out, before a bar's place is asked.
  ASSERT_TRUE(TurnUntil([&] { return page->verticalScrollBar()->maximum() > 0; }, 10000));

  const auto bar_at = [&](SvgChart* pareto, size_t index) {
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
  // The Pareto by step: nvram-test, psu, flash-test; by measurement: psu's
  // vcc, then its ripple. Each click lists under its own chart.
  const struct {
    size_t pareto;
    size_t bar;
    std::vector<std::string> units;
    std::vector<std::string> stations;
    const char* title;
  } clicks[] = {
      {0, 2, {"U-3"}, {"jig1"}, "1 failed attempt(s) at flash-test:"},
      {0, 0, {"U-1", "U-2", "U-2"}, {"jig1", "jig1", "jig1"}, "3 failed attempt(s) at nvram-test:"},
      {1, 1, {"U-6"}, {"jig2"}, "1 failed attempt(s) at psu, measurement ripple:"},
      {1, 0, {"U-5", "U-6"}, {"jig2", "jig2"}, "2 failed attempt(s) at psu, measurement vcc:"},
  };
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.title);
    SvgChart* pareto = window->yield->pareto(click.pareto);
    ASSERT_TRUE(pareto != nullptr && pareto->valid());
    QLabel* title = window->yield->failing_units_title(click.pareto);
    ASSERT_TRUE(Operate([&](XOperator& engineer) { engineer.Click(bar_at(pareto, click.bar)); }));
    ASSERT_TRUE(TurnUntil([&] { return title->text() == click.title; }, 10000))
        << title->text().toStdString();
    const QTableWidget* units = window->yield->failing_units(click.pareto);
    EXPECT_TRUE(units->isVisible());
    EXPECT_EQ(Column(units, 0), click.units);
    EXPECT_EQ(Column(units, 1), click.stations);
  }
}

}  // namespace
}  // namespace volmar::testing
