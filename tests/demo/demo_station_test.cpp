// The demo's Station window out of the box: its jigs, each a simulated
// terminal behind a pseudo-terminal of its own, run the example plan; the
// first passes, the third (its input 2 stuck) fails its I/O check. Real
// time, the whole firmware included.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "console/station/plan_slot.h"
#include "console/station/slot_tile.h"
#include "console/station/station_window.h"
#include "demo/demo_station.h"
#include "tests/support/qt_print.h"

namespace volmar::testing {
namespace {

TEST(DemoStation, TheJigsRunTheExamplePlanOneFailingItsInputs) {
  DemoStation jigs;
  ASSERT_TRUE(jigs.ok());
  StationWindow::Options options;
  options.fixtures = jigs.Fixtures();
  options.make_slot = PlanSlots({});
  options.plan = QStringLiteral(VOLMAR_EXAMPLE_PLAN);
  StationWindow station(options);
  ASSERT_EQ(station.tiles().size(), size_t{DemoStation::kSlots});
  EXPECT_EQ(station.tiles()[0]->heading->text(), "Jig 1");

  SlotTile& good = *station.tiles()[0];
  SlotTile& stuck = *station.tiles()[DemoStation::kStuckInputSlot - 1];
  for (SlotTile* tile : {&good, &stuck}) {
    tile->label_field->setText(QStringLiteral("VT200-%1").arg(tile->heading->text().back()));
    tile->StartFromField();
  }
  // Both program their firmware at once, in the time of one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return good.state().ended() && stuck.state().ended(); }, 55000))
      << good.state().step_text().toStdString() << stuck.state().step_text().toStdString();
  EXPECT_EQ(good.state().phase(), TileState::Phase::Passed);
  EXPECT_EQ(good.state().step_lines().size(), 9);
  EXPECT_EQ(stuck.state().phase(), TileState::Phase::Failed);
  EXPECT_EQ(stuck.verdict_detail->text(), "Outputs to inputs: inputs = 1, limit == 3");
  // The plan went on to its end on the good jig alone.
  EXPECT_EQ(stuck.state().step_lines().size(), 6);
}

}  // namespace
}  // namespace volmar::testing
