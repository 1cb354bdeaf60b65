// The Station window: the operator at a fixture chooses the plan once, then
// for each unit scans its label into a slot's tile and starts it (Enter or
// the tile's Start button), and reads the steps tick off and the verdict.
// Every slot runs on a thread of its own over a line of its own, never the
// console's; the window hears them through queued events. The slots are the
// configuration's `slot = PORT[=NAME]` lines, or with none one slot on the
// port chosen here. Tiles reflow with their count and the window's size.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/station/station_slot.h"
#include "console/station/tile_grid.h"
#include "plans/pinned_files.h"
#include "plans/plan.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace volmar {

class SlotTile;

class StationWindow final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    // The configured fixtures; none: one slot on the port chosen in `port`.
    std::vector<SlotPort> fixtures;
    // Why the configuration's slots cannot be used; then no slot is made.
    QString fixtures_problem;
    // What `port` offers to choose from ("com1:", device paths, ...).
    QStringList ports;
    SlotMaker make_slot;
    // Who in this program holds the device: "the console's main window" or
    // empty. A slot's own open finds other programs.
    std::function<QString(const std::string& device)> held_here;
    // Whether the slots can take each unit's label from the line's server;
    // a plan that asks for that is refused otherwise.
    bool server_labels = false;
    // The plan chosen as the window opens; empty for none.
    QString plan;
  };

  explicit StationWindow(Options options, QWidget* parent = nullptr);
  ~StationWindow() override;

  // Reads the plan at `path` and makes the slots for it; false, with the
  // reason under the plan's row, when it is refused. Not while a slot runs.
  bool ChoosePlan(const QString& path);
  const std::vector<SlotTile*>& tiles() const { return tiles_; }
  TileGrid grid() const { return grid_; }
  // Whether a slot is testing a unit.
  bool Running() const;
  // The name of the slot on `device` (or a link to it); empty when none is.
  QString SlotOn(const std::string& device) const;

  QPushButton* choose_plan = nullptr;
  QLabel* plan_name = nullptr;
  QLabel* plan_error = nullptr;
  // Why the configuration's slots are not used; hidden when they are.
  QLabel* fixtures_problem = nullptr;
  // Only without configured slots.
  QComboBox* port = nullptr;
  QLabel* prompt = nullptr;

 protected:
  // The tile area's resizes reflow the tiles.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenPlanDialog();
  void MakeSlots();
  void DropSlots();
  void Reflow();
  // Why the slot may not take its port now; empty when it may.
  QString HeldElsewhere(const StationSlot& slot) const;
  void UpdateControls();

  Options options_;
  std::optional<plans::Plan> plan_;
  // Read once when the plan is chosen; every slot sends these bytes.
  std::optional<plans::PinnedFiles> files_;
  std::vector<std::unique_ptr<StationSlot>> slots_;
  std::vector<SlotTile*> tiles_;
  QWidget* tile_area_ = nullptr;
  TileGrid grid_;
};

}  // namespace volmar
