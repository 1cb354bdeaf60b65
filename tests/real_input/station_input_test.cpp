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

#include "console/station/slot_tile.h"
#include "console/station/station_window.h"
#include "tests/real_input/real_input_fixture.h"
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
}

}  // namespace
}  // namespace volmar::testing
