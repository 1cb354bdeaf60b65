// The Station window's tiles without a screen: how they reflow with their
// count, which scans start a unit, and what a tile makes of a slot's events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "console/station/slot_entry_text.h"
#include "console/station/slot_tile.h"
#include "console/station/station_window.h"
#include "console/station/tile_grid.h"
#include "console/station/tile_state.h"
#include "plans/plan.h"
#include "station/slot_entry.h"
#include "tests/support/bytes.h"
#include "tests/support/qt_print.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_slot.h"

namespace volmar::testing {
namespace {

TEST(StationTileGrid, TilesFillA1366By768ScreenInCellsOfTheirBestShape) {
  // What the tiles get of a full-screen window on a 1366 x 768 screen.
  const QSize screen(1354, 690);
  struct Case {
    int tiles;
    TileGrid grid;
  };
  for (const Case& c :
       {Case{0, {1, 1}}, Case{1, {1, 1}}, Case{2, {2, 1}}, Case{4, {2, 2}}, Case{6, {3, 2}},
        Case{8, {4, 2}}, Case{12, {4, 3}}, Case{16, {4, 4}}, Case{24, {6, 4}}})
    EXPECT_EQ(GridFor(c.tiles, screen), c.grid) << c.tiles << " tiles";
  // A window stood on end stacks them.
  EXPECT_EQ(GridFor(8, QSize(690, 1354)), (TileGrid{2, 4}));
}

SlotEvent Event(SlotEvent::Kind kind) {
  SlotEvent event;
  event.kind = kind;
  return event;
}

SlotEvent StepEnded(int step, bool passed, QStringList lines = {}, QString text = {}) {
  SlotEvent event = Event(SlotEvent::Kind::StepEnded);
  event.step = step;
  event.passed = passed;
  event.lines = std::move(lines);
  event.text = std::move(text);
  return event;
}

SlotEvent Ended(ProcedureOutcome outcome, QString text = {}) {
  SlotEvent event = Event(SlotEvent::Kind::Ended);
  event.outcome = outcome;
  event.text = std::move(text);
  return event;
}

const QStringList kSteps = {"Firmware", "Outputs to inputs", "Serial number"};

TEST(StationTileState, EnterStartsAUnitOnlyWithAPlanALabelAndNoUnitInHand) {
  TileState tile;
  EXPECT_EQ(tile.Enter("VT-1"), TileState::Entry::NoPlan);
  tile.SetPlan(kSteps);
  EXPECT_EQ(tile.Enter(""), TileState::Entry::Empty);
  EXPECT_EQ(tile.Enter("VT\x1b[2J"), TileState::Entry::BadLabel);
  EXPECT_EQ(tile.Enter("VT\t1"), TileState::Entry::BadLabel);
  EXPECT_EQ(tile.phase(), TileState::Phase::Waiting);

  ASSERT_EQ(tile.Enter("VT-1"), TileState::Entry::Start);
  EXPECT_EQ(tile.phase(), TileState::Phase::Running);
  EXPECT_EQ(tile.label(), "VT-1");
  EXPECT_EQ(tile.current_step_name(), "Firmware");
  // A second scan while the first unit runs is dropped, the unit kept.
  EXPECT_EQ(tile.Enter("VT-2"), TileState::Entry::Busy);
  EXPECT_EQ(tile.label(), "VT-1");

  tile.Apply(StepEnded(0, true));
  tile.Apply(StepEnded(1, true, {"inputs = 3, limit == 3"}));
  tile.Apply(StepEnded(2, true));
  tile.Apply(Ended(ProcedureOutcome::Passed));
  EXPECT_EQ(tile.phase(), TileState::Phase::Passed);
  EXPECT_EQ(tile.step_lines().size(), 3);

  // An ended unit gives way to the next one scanned, which starts clean.
  ASSERT_EQ(tile.Enter("VT-2"), TileState::Entry::Start);
  EXPECT_EQ(tile.label(), "VT-2");
  EXPECT_TRUE(tile.step_lines().isEmpty());
  EXPECT_EQ(tile.progress(), 0);
  EXPECT_TRUE(tile.failure().isEmpty());
}

TEST(StationTileState, AFailedStepIsToldWithItsValueAndLimit) {
  TileState tile;
  tile.SetPlan(kSteps);
  ASSERT_EQ(tile.Enter("VT-7"), TileState::Entry::Start);
  SlotEvent progress = Event(SlotEvent::Kind::Progress);
  progress.percent = 50;
  tile.Apply(progress);
  EXPECT_EQ(tile.progress(), TileState::kProgressMax / 6);
  tile.Apply(StepEnded(0, true));
  EXPECT_EQ(tile.current_step_name(), "Outputs to inputs");
  EXPECT_EQ(tile.progress(), TileState::kProgressMax / 3);
  SlotEvent text = Event(SlotEvent::Kind::Text);
  text.text = "waiting";
  tile.Apply(text);
  EXPECT_EQ(tile.step_text(), "waiting");

  tile.Apply(StepEnded(1, false, {"inputs = 1, limit == 3"}));
  tile.Apply(Ended(ProcedureOutcome::Failed));
  EXPECT_EQ(tile.phase(), TileState::Phase::Failed);
  EXPECT_EQ(tile.failure(), "Outputs to inputs: inputs = 1, limit == 3");
  EXPECT_EQ(tile.step_lines(),
            (QStringList{"\u2714 Firmware", "\u2718 Outputs to inputs: inputs = 1, limit == 3"}));
  EXPECT_EQ(tile.progress(), TileState::kProgressMax);
}

TEST(StationTileState, AStepWithoutMeasurementsFailsWithItsMessage) {
  TileState tile;
  tile.SetPlan(kSteps);
  ASSERT_EQ(tile.Enter("VT-8"), TileState::Entry::Start);
  tile.Apply(StepEnded(0, false, {}, "iletişim hatası"));
  tile.Apply(Ended(ProcedureOutcome::NoAnswer));
  EXPECT_EQ(tile.phase(), TileState::Phase::Failed);
  EXPECT_EQ(tile.failure(), "Firmware: iletişim hatası");

  // A measurement whose exchange found no answer is told by the line's
  // word, not by its missing value.
  tile.SetPlan(kSteps);
  ASSERT_EQ(tile.Enter("VT-8"), TileState::Entry::Start);
  tile.Apply(StepEnded(0, false, {"version = no value, limit matches V3"}, "iletişim hatası"));
  EXPECT_EQ(tile.failure(), "Firmware: iletişim hatası");

  // A refusal before any step says why, and the next scan may try again.
  tile.SetPlan(kSteps);
  ASSERT_EQ(tile.Enter("VT-9"), TileState::Entry::Start);
  SlotEvent refused = Event(SlotEvent::Kind::Refused);
  refused.text = "/dev/ttyUSB3: busy";
  tile.Apply(refused);
  EXPECT_EQ(tile.phase(), TileState::Phase::Refused);
  EXPECT_EQ(tile.failure(), "/dev/ttyUSB3: busy");
  EXPECT_EQ(tile.Enter("VT-9"), TileState::Entry::Start);
}

// A plan whose labels come from the line's server starts each unit
// without a scan, and a scanned label is never taken in its place.
TEST(StationTileState, ServerLabelsStartWithoutAScanAndRefuseOne) {
  TileState tile;
  tile.SetPlan(kSteps, /*server_labels=*/true);
  EXPECT_EQ(tile.Enter("VT-1"), TileState::Entry::Scanned);
  EXPECT_EQ(tile.phase(), TileState::Phase::Waiting);
  ASSERT_EQ(tile.Enter(""), TileState::Entry::Start);
  EXPECT_EQ(tile.label(), "");
  SlotEvent labelled = Event(SlotEvent::Kind::Labelled);
  labelled.label = "VT200-000042";
  tile.Apply(labelled);
  EXPECT_EQ(tile.label(), "VT200-000042");
  tile.Apply(Ended(ProcedureOutcome::Passed));
  // The next unit too.
  ASSERT_EQ(tile.Enter(""), TileState::Entry::Start);
  EXPECT_TRUE(tile.server_labels());
}

// A plan is refused above the tiles, where and why, before any slot is made.
TEST(StationWindowPlan, ARefusedPlanIsNamedWithItsLineAndKeyAndMakesNoSlot) {
  ScratchFolder scratch;
  const auto write = [&](const char* name, const std::string& text) {
    return QString::fromStdString(scratch.MakeFile(name, Bytes(text.begin(), text.end())));
  };
  const QString unknown = write("unknown.toml",
                                "name = \"P\"\nrevision = \"1\"\nbaud = 57600\n\n[[step]]\n"
                                "name = \"Beam\"\nkind = \"teleport\"\n");
  // A name that holds "%2" is shown as it is.
  const QString image = write("fw%2.qtn", "not the firmware");
  const QString pinned =
      write("pinned.toml",
            "name = \"P\"\nrevision = \"1\"\nbaud = 57600\n\n[[step]]\nname = \"Firmware\"\n"
            "kind = \"program\"\nfile = \"fw%2.qtn\"\nsha256 = \"" +
                std::string(64, 'a') + "\"\n");
  int made = 0;
  StationWindow::Options options;
  options.fixtures = {{"/dev/volmar-a", "jig-1", 1}};
  options.make_slot = [&made](const SlotPort& port, const plans::Plan&,
                              const plans::PinnedFiles&) -> std::unique_ptr<StationSlot> {
    ++made;
    return std::make_unique<ScriptedSlot>(QString::fromStdString(port.name), QString(), port.port,
                                          std::vector<ScriptedSlot::Step>{});
  };
  StationWindow station(options);

  EXPECT_FALSE(station.ChoosePlan(unknown));
  EXPECT_EQ(
      station.plan_error->text(),
      "Plan refused: " + unknown + ":7: step[1].kind: not a step the console can do: teleport");
  EXPECT_FALSE(station.ChoosePlan(pinned));
  // Both sums, before any line is opened.
  EXPECT_EQ(station.plan_error->text(),
            "Plan refused: " + pinned + ":9: step[1].file: " + image +
                " has the SHA-256 "
                "225fffbd0d7e0f53a5bbeee0559b7e6e1ed0d28222a0e5ae17cf21b3b166fefd; the plan pins " +
                QString(64, 'a'));
  // Labels from a server this station does not name: never made up here.
  const QString labelled = write("labelled.toml",
                                 "name = \"P\"\nrevision = \"1\"\nbaud = 57600\n\n"
                                 "[server_label]\nprefix = \"VT-\"\n\n[[step]]\n"
                                 "name = \"Version\"\nkind = \"version\"\n"
                                 "version = { matches = '.*' }\n");
  EXPECT_FALSE(station.ChoosePlan(labelled));
  EXPECT_EQ(station.plan_error->text(),
            "Plan refused: " + labelled +
                ":5: server_label: labels from the line's server, which this station does not "
                "name");
  // A loop test wants a second port, which no slot has.
  const QString loop = write("loop.toml",
                             "name = \"P\"\nrevision = \"1\"\nbaud = 57600\n\n[[step]]\n"
                             "name = \"NVRAM\"\nkind = \"nvram-test\"\n\n[[step]]\n"
                             "name = \"Loop\"\nkind = \"loop-test\"\n");
  EXPECT_FALSE(station.ChoosePlan(loop));
  EXPECT_EQ(station.plan_error->text(),
            "Plan refused: " + loop +
                ": step[2].kind: a loop test needs the PC's second port, which a slot does not "
                "have");
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(station.tiles().empty());
  EXPECT_EQ(station.plan_name->text(), "No plan chosen");
}

// Slot lines that cannot be used make no slot, and the window says which
// and why; it never falls back on a port of its own choosing.
TEST(StationWindowPlan, SlotLinesThatCannotBeUsedMakeNoSlot) {
  struct Case {
    std::vector<std::string> lines;
    QString problem;
  };
  const std::vector<Case> cases = {
      {{"/dev/ttyUSB0=left", "/dev/ttyUSB0=right"},
       "the slots \"/dev/ttyUSB0=left\" and \"/dev/ttyUSB0=right\" name the same port"},
      {{"=left"}, "the slot \"=left\" names no port: write PORT or PORT=NAME"},
      {{"/dev/ttyUSB1=jig\x1b[2J"},
       "the slot \"/dev/ttyUSB1=jig\\x1B[2J\" has a name with a control character"},
  };
  for (const Case& c : cases) {
    int made = 0;
    StationWindow::Options options = StationFixtures({.slot_lines = c.lines});
    EXPECT_TRUE(options.fixtures.empty());
    options.make_slot = [&made](const SlotPort&, const plans::Plan&,
                                const plans::PinnedFiles&) -> std::unique_ptr<StationSlot> {
      ++made;
      return nullptr;
    };
    options.plan = QStringLiteral(VOLMAR_EXAMPLE_PLAN);
    StationWindow station(options);
    EXPECT_EQ(station.fixtures_problem->text(), c.problem);
    EXPECT_TRUE(station.fixtures_problem->isVisibleTo(&station));
    EXPECT_EQ(station.port, nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(station.tiles().empty());
  }
}

// The configuration's slot lines are the tiles, in their order, each with
// its name (its number when none is given).
TEST(StationWindowPlan, SlotLinesAreTheTilesInTheirOrder) {
  StationWindow::Options options =
      StationFixtures({.slot_lines = {"/dev/ttyUSB3=left", "/dev/ttyUSB1", "/dev/ttyUSB2=x=y"}});
  EXPECT_TRUE(options.fixtures_problem.isEmpty());
  options.make_slot = [](const SlotPort& port, const plans::Plan&,
                         const plans::PinnedFiles&) -> std::unique_ptr<StationSlot> {
    return std::make_unique<ScriptedSlot>(
        QString::fromStdString(port.name),
        QStringLiteral("%1 #%2").arg(QString::fromStdString(port.port)).arg(port.index), port.port,
        std::vector<ScriptedSlot::Step>{});
  };
  options.plan = QStringLiteral(VOLMAR_EXAMPLE_PLAN);
  StationWindow station(options);
  EXPECT_EQ(station.port, nullptr);
  ASSERT_EQ(station.tiles().size(), 3u);
  QStringList shown;
  for (const SlotTile* tile : station.tiles())
    shown << tile->heading->text() + " " + tile->adapter->toolTip();
  EXPECT_EQ(shown,
            (QStringList{"left /dev/ttyUSB3 #1", "2 /dev/ttyUSB1 #2", "x=y /dev/ttyUSB2 #3"}));
}

}  // namespace
}  // namespace volmar::testing
