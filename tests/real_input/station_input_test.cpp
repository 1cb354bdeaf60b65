// The Station window as the operator at a fixture meets it: opened from the
// console's status bar, a label scanned into one tile and Enter from the
// scanner, the steps ticking off, the verdict over the tile; another unit
// scanned into a tile that has ended while the others still run; a port
// the console holds refused with its holder named. Typed and clicked
// through the X server while the window's loop runs.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <vector>

#include <QProcess>
#include <filesystem>

#include "console/station/plan_slot.h"
#include "console/station/slot_tile.h"
#include "console/station/station_window.h"
#include "link/port/port_holders.h"
#include "records/label_allocator.h"
#include "records/sqlite_store.h"
#include "tests/real_input/real_input_fixture.h"
#include "tests/support/postgres_server.h"
#include "tests/support/records_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_slot.h"

namespace volmar::testing {
namespace {

class StationInputTest : public RealInputTest {
 protected:
  // Slots that play `steps`, one for each of `ports`.
  StationWindow::Options Fixtures(std::vector<SlotPort> fixtures,
                                  std::vector<ScriptedSlot::Step> steps) {
    StationWindow::Options options;
    options.fixtures = std::move(fixtures);
    options.make_slot = [this, steps](const SlotPort& port, const plans::Plan&,
                                      const plans::PinnedFiles&) {
      auto slot = std::make_unique<ScriptedSlot>(
          QString::fromStdString(port.name), QString::fromStdString(port.port), port.port, steps);
      made.push_back(slot.get());
      return std::unique_ptr<StationSlot>(std::move(slot));
    };
    return options;
  }
  // Opens the Station window from the console's status bar, below the
  // console (there is no window manager to keep them apart), with the
  // example plan chosen.
  StationWindow& OpenStation(StationWindow::Options options) {
    form.AttachStation(std::move(options));
    auto* button = form.findChild<QToolButton*>(QStringLiteral("station_button"));
    EXPECT_TRUE(button != nullptr && button->isVisible());
    EXPECT_EQ(button->toolTip(), "Station (Ctrl+T)");
    EXPECT_TRUE(Operate([&](XOperator& op) {
      op.Focus(FormWindow());
      op.Click(Centre(button));
    }));
    EXPECT_TRUE(
        TurnUntil([&] { return form.station_window() && form.station_window()->isVisible(); }));
    StationWindow& station = *form.station_window();
    station.setGeometry(0, 680, 1280, 340);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&station));
    EXPECT_TRUE(station.ChoosePlan(QStringLiteral(VOLMAR_EXAMPLE_PLAN)));
    return station;
  }
  // The operator clicks into the tile and scans `label` (the scanner ends
  // it with Enter).
  void Scan(StationWindow& station, SlotTile& tile, const char* label) {
    ASSERT_TRUE(Operate([&](XOperator& op) {
      op.Focus(station.winId());
      op.Click(Centre(tile.heading));
      op.Type(label);
    }));
  }
  static bool Shows(const SlotTile& tile, const char* word) {
    return tile.verdict->isVisible() && tile.verdict->text() == word;
  }

  std::vector<ScriptedSlot*> made;
};

const std::vector<ScriptedSlot::Step> kPasses(9);

TEST_F(StationInputTest, AScanIntoOneTileStartsThatSlotAloneAndItsVerdictFillsTheTile) {
  StationWindow& station = OpenStation(
      Fixtures({{"/dev/volmar-a", "jig-1"}, {"/dev/volmar-b", "jig-2"}, {"/dev/volmar-c", "jig-3"}},
               kPasses));
  ASSERT_EQ(station.tiles().size(), 3u);
  SlotTile& second = *station.tiles()[1];
  EXPECT_EQ(second.heading->text(), "jig-2");
  made[1]->Hold();

  Scan(station, second, "VT200-0042\n");
  ASSERT_TRUE(TurnUntil([&] { return second.steps->count() == 9; }, 10000));
  EXPECT_EQ(second.state().phase(), TileState::Phase::Running);
  EXPECT_FALSE(second.start->isEnabled());
  EXPECT_EQ(second.unit->text(), "Unit: VT200-0042");
  EXPECT_EQ(second.steps->item(0)->text(), "\u2714 Firmware");
  EXPECT_EQ(second.steps->item(8)->text(), "\u2714 Line quality");
  EXPECT_TRUE(second.label_field->text().isEmpty());
  made[1]->Release();
  ASSERT_TRUE(TurnUntil([&] { return Shows(second, "PASS"); }, 10000));
  EXPECT_EQ(second.progress->value(), TileState::kProgressMax);

  EXPECT_EQ(made[1]->started(), std::vector<QString>{"VT200-0042"});
  EXPECT_TRUE(made[0]->started().empty());
  EXPECT_TRUE(made[2]->started().empty());
  for (SlotTile* other : {station.tiles()[0], station.tiles()[2]})
    EXPECT_EQ(other->state().phase(), TileState::Phase::Waiting);
}

// One fixture still runs its unit while the other has ended: the next unit
// scanned into the ended one starts at once, and a scan into the running
// one is dropped with a word beside its field.
TEST_F(StationInputTest, AnEndedSlotStartsItsNextUnitWhileAnotherRuns) {
  StationWindow& station =
      OpenStation(Fixtures({{"/dev/volmar-a", "jig-1"}, {"/dev/volmar-b", "jig-2"}}, kPasses));
  SlotTile& first = *station.tiles()[0];
  SlotTile& second = *station.tiles()[1];
  made[0]->Hold();
  Scan(station, first, "VT-1\n");
  Scan(station, second, "VT-2\n");
  ASSERT_TRUE(TurnUntil([&] { return Shows(second, "PASS"); }, 10000));
  ASSERT_EQ(first.state().phase(), TileState::Phase::Running);

  Scan(station, second, "VT-3\n");
  ASSERT_TRUE(TurnUntil([&] { return made[1]->started().size() == 2; }, 10000));
  ASSERT_TRUE(
      TurnUntil([&] { return Shows(second, "PASS") && second.state().label() == "VT-3"; }, 10000));
  EXPECT_EQ(made[1]->started(), (std::vector<QString>{"VT-2", "VT-3"}));

  Scan(station, first, "VT-4\n");
  ASSERT_TRUE(TurnUntil([&] { return first.note->isVisible(); }, 10000));
  EXPECT_EQ(first.note->text(), "Still testing VT-1: scan the next unit when it has ended.");
  EXPECT_EQ(first.state().label(), "VT-1");
  EXPECT_TRUE(first.label_field->text().isEmpty());
  made[0]->Release();
  ASSERT_TRUE(TurnUntil([&] { return Shows(first, "PASS"); }, 10000));
  EXPECT_EQ(made[0]->started(), std::vector<QString>{"VT-1"});

  // Typed without Enter, then the Start button: the same start.
  Scan(station, first, "VT-5");
  TurnFor(100);
  EXPECT_EQ(made[0]->started(), std::vector<QString>{"VT-1"});
  ASSERT_TRUE(Operate([&](XOperator& op) { op.Click(Centre(first.start)); }));
  ASSERT_TRUE(
      TurnUntil([&] { return Shows(first, "PASS") && first.state().label() == "VT-5"; }, 10000));
  EXPECT_EQ(made[0]->started(), (std::vector<QString>{"VT-1", "VT-5"}));
}

// A plan that runs in a moment: the version, the fixture's outputs wired to
// inputs 1 and 2, and the serial number written and read back.
constexpr const char* kQuickPlan = R"(name = "Fixture check"
revision = "2"
baud = 57600

[[step]]
name = "Firmware version"
kind = "version"
version = { matches = 'QTN VOLMAR TERMINAL V3\.\d+ 2026' }

[[step]]
name = "Outputs to inputs"
kind = "inputs"
outputs = 3
inputs = { equals = 3 }

[[step]]
name = "Serial number"
kind = "nvram"
write = "VT200001"
nvram = { equals = "VT200001" }
)";

// The Station window on the station's own slots, each on a simulated
// terminal behind a pseudo-terminal of its own, the console's line apart.
class StationSlotsTest : public StationInputTest {
 protected:
  // With `labels`, the plan's units are labelled by the server there.
  StationWindow& OpenWithJigs(std::vector<SlotPort> fixtures, const std::string& labels = {}) {
    std::string text = kQuickPlan;
    if (!labels.empty()) text += "\n[server_label]\nprefix = \"VT-\"\ndigits = 4\n";
    const std::string plan = scratch.MakeFile("fixture.toml", Bytes(text.begin(), text.end()));
    StationWindow::Options options;
    options.fixtures = std::move(fixtures);
    PlanSlotSetup setup{
        .records = records::RecorderOptions{.database_path = database, .program_version = "test"}};
    if (!labels.empty()) {
      options.server_labels = true;
      setup.label_allocator = [labels] {
        return std::make_unique<records::LabelAllocator>(labels, "jig-station");
      };
    }
    options.make_slot = PlanSlots(std::move(setup));
    form.AttachStation(std::move(options));
    form.ShowStationWindow();
    StationWindow& station = *form.station_window();
    station.setGeometry(0, 680, 1280, 340);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&station));
    EXPECT_TRUE(station.ChoosePlan(QString::fromStdString(plan)));
    return station;
  }
  std::vector<records::Record> Recorded() {
    return records::SqliteStore(database, records::SqliteStore::Access::Read).Find({});
  }
  static QStringList Lines(const SlotTile& tile) {
    QStringList lines;
    for (int row = 0; row < tile.steps->count(); ++row) lines << tile.steps->item(row)->text();
    return lines;
  }

  ScratchDataHome home;
  ScratchFolder scratch;
  const std::string database = scratch.Path("station.sqlite");
  sim::PtyServer good_jig;
  sim::PtyServer stuck_jig;
};

TEST_F(StationSlotsTest, EachUnitGetsItsVerdictWithItsValuesAndItsRecord) {
  stuck_jig.WithLine([](sim::SimulatedLine& line) {
    line.terminal(1).SetLively(false, 0);
    line.terminal(1).state().inputs = 0x01;  // input 2 stuck
  });
  good_jig.WithLine([](sim::SimulatedLine& line) {
    line.terminal(1).SetLively(false, 0);
    line.terminal(1).state().inputs = 0x03;
  });
  StationWindow& station =
      OpenWithJigs({{good_jig.MainPath(), "jig-1", 1}, {stuck_jig.MainPath(), "jig-2", 2}});
  SlotTile& good = *station.tiles()[0];
  SlotTile& stuck = *station.tiles()[1];
  EXPECT_EQ(good.adapter->toolTip(), QString::fromStdString(good_jig.MainPath()));

  Scan(station, good, "VT200-0001\n");
  ASSERT_TRUE(TurnUntil([&] { return Shows(good, "PASS"); }, 20000))
      << good.step_text->text().toStdString();
  EXPECT_EQ(Lines(good),
            (QStringList{"\u2714 Firmware version: version = QTN VOLMAR TERMINAL V3.12 2026, "
                         "limit matches QTN VOLMAR TERMINAL V3\\.\\d+ 2026",
                         "\u2714 Outputs to inputs: inputs = 3, limit == 3",
                         "\u2714 Serial number: nvram = VT200001, limit == \"VT200001\""}));
  // The other jig's terminal heard nothing, nor did the console's own line.
  EXPECT_EQ(stuck_jig.WithLine([](sim::SimulatedLine& line) { return line.Requests().size(); }),
            0u);
  EXPECT_TRUE(Heard().empty());

  Scan(station, stuck, "VT200-0002\n");
  ASSERT_TRUE(TurnUntil([&] { return Shows(stuck, "FAIL"); }, 20000))
      << stuck.step_text->text().toStdString();
  EXPECT_EQ(stuck.verdict_detail->text(), "Outputs to inputs: inputs = 1, limit == 3");
  EXPECT_TRUE(Heard().empty());

  std::vector<records::Record> records = Recorded();
  ASSERT_EQ(records.size(), 2u);
  std::sort(records.begin(), records.end(),
            [](const records::Record& a, const records::Record& b) { return a.unit < b.unit; });
  EXPECT_EQ(records[0].unit, "VT200-0001");
  EXPECT_EQ(records[0].outcome, records::RecordOutcome::Passed);
  EXPECT_EQ(records[0].slot, (records::SlotFacts{"jig-1", 1}));
  EXPECT_EQ(records[1].unit, "VT200-0002");
  EXPECT_EQ(records[1].outcome, records::RecordOutcome::Failed);
  EXPECT_EQ(records[1].slot, (records::SlotFacts{"jig-2", 2}));
  ASSERT_TRUE(records[1].plan.has_value());
  EXPECT_EQ(records[1].plan->name, "Fixture check");
}

TEST_F(StationSlotsTest, APortHeldByTheConsoleOrAnotherProgramIsRefusedWithItsHolder) {
  // The console's own line on com1:, and another program on the second jig.
  SetUpLine(form.ui.br3);
  // A holder whose own name holds a "%2", as any program may call itself.
  const std::string holder_program = scratch.Path("hold%2er");
  std::filesystem::copy_file("/usr/bin/flock", holder_program);
  std::filesystem::permissions(holder_program, std::filesystem::perms::owner_all);
  QProcess holder;
  holder.start(QString::fromStdString(holder_program),
               {QString::fromStdString(stuck_jig.MainPath()), QStringLiteral("sleep"),
                QStringLiteral("60")});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(TurnUntil(
      [&] {
        const std::vector<long> holding = ProcessesHolding("/proc", stuck_jig.MainPath());
        return std::find(holding.begin(), holding.end(), holder.processId()) != holding.end();
      },
      10000));
  StationWindow& station =
      OpenWithJigs({{server.MainPath(), "jig-1", 1}, {stuck_jig.MainPath(), "jig-2", 2}});
  SlotTile& console_held = *station.tiles()[0];
  SlotTile& program_held = *station.tiles()[1];

  Scan(station, console_held, "VT200-0003\n");
  ASSERT_TRUE(TurnUntil([&] { return Shows(console_held, "NOT STARTED"); }, 10000));
  EXPECT_EQ(console_held.verdict_detail->text(),
            QStringLiteral("%1 is held by the console's main window (com1:).")
                .arg(QString::fromStdString(server.MainPath())));

  Scan(station, program_held, "VT200-0004\n");
  ASSERT_TRUE(TurnUntil([&] { return Shows(program_held, "NOT STARTED"); }, 10000));
  EXPECT_EQ(program_held.verdict_detail->text(),
            QStringLiteral("%1: held by hold%2er (process %3)")
                .arg(QString::fromStdString(stuck_jig.MainPath()), QStringLiteral("%2"),
                     QString::number(holder.processId())));
  holder.kill();
  holder.waitForFinished();
  // Nothing was sent on either line, and no unit was recorded as tested.
  EXPECT_EQ(stuck_jig.WithLine([](sim::SimulatedLine& line) { return line.Requests().size(); }),
            0u);
  for (const records::Record& record : Recorded())
    EXPECT_NE(record.outcome, records::RecordOutcome::Passed);
}

// A plan whose labels the line's server gives: Start alone begins each
// unit, the tile shows the label given, and a scan is never taken for one.
TEST_F(StationSlotsTest, ServerLabelsNeedNoScanAndEachUnitGetsTheNext) {
  PostgresServer postgres;
  ASSERT_TRUE(postgres.ok());
  good_jig.WithLine([](sim::SimulatedLine& line) {
    line.terminal(1).SetLively(false, 0);
    line.terminal(1).state().inputs = 0x03;
  });
  StationWindow& station =
      OpenWithJigs({{good_jig.MainPath(), "jig-1", 1}}, postgres.Url("labels"));
  SlotTile& jig = *station.tiles()[0];

  Scan(station, jig, "VT200-0001\n");
  ASSERT_TRUE(TurnUntil([&] { return jig.note->isVisible(); }, 10000));
  EXPECT_EQ(jig.note->text(),
            "This plan takes each unit's label from the line's server: press Start.");
  EXPECT_EQ(good_jig.WithLine([](sim::SimulatedLine& line) { return line.Requests().size(); }), 0u);
  for (const char* label : {"VT-0001", "VT-0002"}) {
    ASSERT_TRUE(Operate([&](XOperator& op) { op.Click(Centre(jig.start)); }));
    ASSERT_TRUE(
        TurnUntil([&] { return Shows(jig, "PASS") && jig.state().label() == label; }, 20000))
        << jig.state().label().toStdString();
    EXPECT_EQ(jig.unit->text(), QStringLiteral("Unit: %1").arg(label));
  }
  std::vector<records::Record> records = Recorded();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].unit, "VT-0001");
  EXPECT_EQ(records[1].unit, "VT-0002");
}

}  // namespace
}  // namespace volmar::testing
