// A slot's tile in the Station window: its name and adapter, the field the
// scanner types the unit's label into (Enter starts the unit), one large
// Start button, the step under way with its progress and the steps ended
// with their values; and at the end a PASS or FAIL in colour over the rest
// of the tile, with the failing step, its value and limit. Clicking a tile
// gives its label field the keyboard, so that the next scan goes there.
#pragma once

#include <QFrame>
#include <functional>

#include "console/station/tile_state.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace volmar {

class StationSlot;

class SlotTile final : public QFrame {
  Q_OBJECT

 public:
  // `slot` outlives the tile.
  explicit SlotTile(StationSlot& slot, QWidget* parent = nullptr);

  // The plan's steps by name; the tile waits for a label again.
  void SetPlan(const QStringList& step_names, bool server_labels = false);
  // Runs Enter with the label field's text, as Enter in it does.
  void StartFromField();
  // Asked before the slot starts a unit: why it may not (its port held in
  // this program), or empty.
  void set_refusal(std::function<QString()> why_not) { why_not_ = std::move(why_not); }

 signals:
  // The tile asked its slot to run a unit.
  void Started();

 public:
  const TileState& state() const { return state_; }
  StationSlot& slot() const { return slot_; }

  QLineEdit* label_field = nullptr;
  QPushButton* start = nullptr;
  // While a unit runs: ends it after the block in flight.
  QPushButton* stop = nullptr;
  QLabel* heading = nullptr;
  QLabel* adapter = nullptr;
  QLabel* unit = nullptr;
  QLabel* note = nullptr;
  QLabel* step = nullptr;
  QLabel* step_text = nullptr;
  QProgressBar* progress = nullptr;
  QListWidget* steps = nullptr;
  QLabel* verdict = nullptr;
  QLabel* verdict_detail = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(const SlotEvent& event);
  void Refresh();
  void ShowFocus(bool focused);
  void ScaleFonts();

  StationSlot& slot_;
  TileState state_;
  QStackedLayout* pages_ = nullptr;
  QWidget* running_page_ = nullptr;
  QWidget* verdict_page_ = nullptr;
  bool focused_ = false;
  std::function<QString()> why_not_;
};

}  // namespace volmar
