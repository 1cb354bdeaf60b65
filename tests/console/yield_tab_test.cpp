// The Records window's Yield tab on a real SQLite file: the key figures,
// the Pareto's bars and the table by station follow the window's filter,
// read on a thread of their own while the window goes on.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <map>

#include "console/recording/records_window.h"
#include "console/recording/svg_chart.h"
#include "console/recording/window_recording.h"
#include "console/recording/yield_view.h"
#include "records/sqlite_store.h"
#include "records/yield_charts.h"
#include "tests/support/plan_steps_json.h"
#include "tests/support/records_fixture.h"

namespace volmar::testing {
namespace {

using records::RecordOutcome;
namespace procedure = records::procedure;

constexpr int64_t kNoonUs = 1'800'000'000'000'000;

class YieldTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // jig1: U1 fails nvram-test, then passes; U2 passes. jig2: U3 fails
    // flash-test; U4's run was stopped.
    records::SqliteStore store(home.DatabasePath());
    const struct {
      const char* unit;
      const char* procedure;
      RecordOutcome outcome;
      const char* station;
    } runs[] = {
        {"U1", procedure::kNvramTest, RecordOutcome::Failed, "jig1"},
        {"U2", procedure::kNvramTest, RecordOutcome::Passed, "jig1"},
        {"U3", procedure::kFlashTest, RecordOutcome::Failed, "jig2"},
        {"U1", procedure::kNvramTest, RecordOutcome::Passed, "jig1"},
        {"U4", procedure::kNvramTest, RecordOutcome::Stopped, "jig2"},
    };
    int minute = 0;
    for (const auto& run : runs) {
      store.Put(MakeRecord(records::NewUuid(), kNoonUs + int64_t{minute++} * 60'000'000, run.unit,
                           1, run.procedure, run.outcome, run.station));
    }
  }

  // The key figures shown, by name, once the figures are read.
  static std::map<QString, QString> KeyFigures(RecordsWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.yield_reading(); }, 10000));
    const QList<QLabel*> names =
        window.yield->findChildren<QLabel*>(QStringLiteral("key_figure_name"));
    const QList<QLabel*> values =
        window.yield->findChildren<QLabel*>(QStringLiteral("key_figure_value"));
    std::map<QString, QString> figures;
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
      figures[names[i]->text()] = values[i]->text();
    }
    return figures;
  }

  static std::vector<QString> Stations(RecordsWindow& window) {
    std::vector<QString> stations;
    for (const QTableWidget* table : window.yield->findChildren<QTableWidget*>()) {
      if (table->horizontalHeaderItem(0)->text() != "Station") continue;
      for (int row = 0; row < table->rowCount(); ++row)
        stations.push_back(table->item(row, 0)->text());
    }
    return stations;
  }

  // The lines above the key figures.
  static std::vector<QString> Facts(RecordsWindow& window) {
    std::vector<QString> facts;
    for (const QLabel* label : window.yield->findChildren<QLabel*>(QStringLiteral("fact"))) {
      facts.push_back(label->text());
    }
    return facts;
  }

  static size_t ParetoBars(RecordsWindow& window) {
    size_t bars = 0;
    while (window.yield->pareto() != nullptr &&
           window.yield->pareto()->ElementRect(QString::fromStdString(records::ParetoBarId(bars))))
      ++bars;
    return bars;
  }

  ScratchDataHome home;
};

TEST_F(YieldTabTest, TheFiguresFollowTheFilter) {
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  window.tabs->setCurrentWidget(window.yield);
  std::map<QString, QString> figures = KeyFigures(window);
  EXPECT_EQ(figures["Units"], "3");
  EXPECT_EQ(figures["First-pass yield"], "33.3%");
  EXPECT_EQ(figures["Last-pass yield"], "66.7%");
  EXPECT_EQ(figures["Retests per unit"], "0.33");
  EXPECT_EQ(figures["Stopped"], "1");
  EXPECT_EQ(ParetoBars(window), 2u);
  EXPECT_EQ(Stations(window), (std::vector<QString>{"jig1", "jig2"}));

  window.station->setText("jig2");
  window.ApplyFilter();
  figures = KeyFigures(window);
  EXPECT_EQ(figures["Units"], "1");
  EXPECT_EQ(figures["First-pass yield"], "0.0%");
  EXPECT_EQ(figures["Retests per unit"], "0.00");
  EXPECT_EQ(ParetoBars(window), 1u);
  EXPECT_EQ(Stations(window), (std::vector<QString>{"jig2"}));
  EXPECT_EQ(Facts(window), (std::vector<QString>{"Runs of station jig2."}));

  // The list's outcome filter is no filter of a yield: said, not applied.
  window.outcome->setCurrentText("failed");
  figures = KeyFigures(window);
  EXPECT_EQ(figures["Units"], "1");
  EXPECT_EQ(Facts(window),
            (std::vector<QString>{"Runs of station jig2.",
                                  "The yield is of every address, outcome and plan: those filters "
                                  "of the list do not apply."}));
}

// A bar's units are those of the figures shown, though the fields have
// changed since without being applied.
TEST_F(YieldTabTest, ABarListsTheUnitsOfTheFiguresShown) {
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  window.station->setText("jig2");
  window.ApplyFilter();
  window.tabs->setCurrentWidget(window.yield);
  KeyFigures(window);
  ASSERT_EQ(ParetoBars(window), 1u);  // flash-test, on U3
  window.station->setText("jig1");
  window.ListFailingUnits(0, 0);
  const QTableWidget* units = window.yield->failing_units();
  ASSERT_EQ(units->rowCount(), 1);
  EXPECT_EQ(units->item(0, 0)->text(), "U3");
  EXPECT_EQ(units->item(0, 1)->text(), "jig2");
  EXPECT_EQ(window.yield->failing_units_title()->text(), "1 failed attempt at flash-test:");
}

// A bar of a long history is listed from its oldest attempts, and says that
// there are more, rather than building every row on the window's thread.
TEST_F(YieldTabTest, ABarOfManyAttemptsListsTheOldestAndSaysThereAreMore) {
  {
    records::SqliteStore store(home.DatabasePath());
    for (size_t i = 0; i < RecordsWindow::kListedAttempts; ++i) {
      // Appended rather than summed: GCC 12 warns falsely of an overlap in
      // a literal plus a string in Release.
      std::string unit = "F";
      unit += std::to_string(i);
      store.Put(MakeRecord(records::NewUuid(), kNoonUs + 3'600'000'000 + int64_t(i) * 1'000'000,
                           unit, 1, procedure::kFlashTest, RecordOutcome::Failed, "jig2"));
    }
  }
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  window.tabs->setCurrentWidget(window.yield);
  KeyFigures(window);
  ASSERT_EQ(ParetoBars(window), 2u);  // flash-test first, then nvram-test
  window.ListFailingUnits(0, 0);
  const QTableWidget* units = window.yield->failing_units();
  ASSERT_EQ(units->rowCount(), static_cast<int>(RecordsWindow::kListedAttempts));
  EXPECT_EQ(units->item(0, 0)->text(), "U3");
  EXPECT_EQ(units->item(units->rowCount() - 1, 0)->text(),
            QString("F%1").arg(RecordsWindow::kListedAttempts - 2));
  EXPECT_EQ(window.yield->failing_units_title()->text(),
            QString("The first %1 failed attempts at flash-test; a shorter period lists the rest:")
                .arg(RecordsWindow::kListedAttempts));
}

// A bar of the Pareto by measurement lists the attempts at its step and
// measurement, as a bar by step does, the oldest of many with the same note.
TEST_F(YieldTabTest, AMeasurementsBarListsItsAttemptsAndSaysThereAreMore) {
  {
    records::SqliteStore store(home.DatabasePath());
    const nlohmann::json psu = nlohmann::json::array(
        {Step("psu", "failed", {Attempt("failed", {Measurement("vcc", 4.2, false, 4.75, 5.25)})})});
    for (size_t i = 0; i <= RecordsWindow::kListedAttempts; ++i) {
      std::string unit = "P";
      unit += std::to_string(i);
      records::Record record =
          MakeRecord(records::NewUuid(), kNoonUs + 3'600'000'000 + int64_t(i) * 1'000'000, unit, 1,
                     procedure::kPlan, RecordOutcome::Failed, "jig3");
      record.plan = records::PlanFacts{"P", "1", std::string(64, 'c'), psu.dump()};
      store.Put(record);
    }
  }
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  window.tabs->setCurrentWidget(window.yield);
  KeyFigures(window);
  ASSERT_NE(window.yield->pareto(1), nullptr);  // psu: vcc, the only bar
  ASSERT_EQ(window.yield->pareto(2), nullptr);
  window.ListFailingUnits(1, 0);
  const QTableWidget* units = window.yield->failing_units(1);
  ASSERT_EQ(units->rowCount(), static_cast<int>(RecordsWindow::kListedAttempts));
  EXPECT_EQ(units->item(0, 0)->text(), "P0");
  EXPECT_EQ(units->item(0, 1)->text(), "jig3");
  EXPECT_EQ(units->item(units->rowCount() - 1, 0)->text(),
            QString("P%1").arg(RecordsWindow::kListedAttempts - 1));
  EXPECT_EQ(window.yield->failing_units_title(1)->text(),
            QString("The first %1 failed attempts at psu, measurement vcc; a shorter period lists "
                    "the rest:")
                .arg(RecordsWindow::kListedAttempts));
  // The list by step is untouched.
  EXPECT_FALSE(window.yield->failing_units(0)->isVisible());
}

// A damaged record's step name of a megabyte: the page is still laid out
// and read, the name cut short in its cells and whole as far as a tooltip
// goes.
TEST_F(YieldTabTest, AStepNameOfAMegabyteLeavesThePageReadable) {
  const std::string step(1'000'000, 'S');
  {
    records::SqliteStore store(home.DatabasePath());
    const std::string steps =
        nlohmann::json::array(
            {Step(step.c_str(), "failed",
                  {Attempt("failed", {Measurement("vcc", 4.2, false, 4.75, 5.25, "V")})})})
            .dump();
    for (int i = 0; i < 3; ++i) {
      records::Record record =
          MakeRecord(records::NewUuid(), kNoonUs + 3'600'000'000 + i * 1'000'000,
                     "P" + std::to_string(i), 1, procedure::kPlan, RecordOutcome::Failed, "jig3");
      record.plan = records::PlanFacts{"P", "1", std::string(64, 'c'), steps};
      store.Put(record);
    }
  }
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.resize(1200, 600);
  window.show();
  window.tabs->setCurrentWidget(window.yield);
  EXPECT_EQ(KeyFigures(window)["Units"], "6");
  SvgChart* pareto = window.yield->pareto();
  ASSERT_NE(pareto, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pareto->height() > 100; }, 5000))
      << "the page is squeezed to " << pareto->height() << " px a chart";
  EXPECT_EQ(pareto->height(), pareto->heightForWidth(pareto->width()));
  const QTableWidgetItem* cell = nullptr;
  for (const QTableWidget* table : window.yield->findChildren<QTableWidget*>()) {
    if (table->horizontalHeaderItem(0)->text() == "Step" && table->rowCount() > 0)
      cell = table->item(0, 0);
  }
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(), QString(99, 'S') + QChar(0x2026));
  EXPECT_EQ(cell->toolTip(), QString(1999, 'S') + QChar(0x2026));
}

// A filter changed while the figures are read is read next, not lost.
TEST_F(YieldTabTest, AFilterChangedWhileReadingIsReadNext) {
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  window.tabs->setCurrentWidget(window.yield);
  ASSERT_TRUE(window.yield_reading());
  window.station->setText("jig1");
  window.ApplyFilter();
  std::map<QString, QString> figures = KeyFigures(window);
  EXPECT_EQ(figures["Units"], "2");
  EXPECT_EQ(figures["First-pass yield"], "50.0%");
}

}  // namespace
}  // namespace volmar::testing
