// One slot's tile as the operator reads it, without its widgets: the unit in
// hand, the step under way, what each ended step measured, and the verdict.
// Enter in the tile's label field and the slot's events drive it; the tile
// draws what it holds.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "console/station/slot_event.h"

namespace volmar {

class TileState {
 public:
  enum class Phase : uint8_t {
    Waiting,  // for a unit's label
    Running,
    Passed,
    Failed,
    Refused,  // the slot could not start the unit (a port held, a refused file)
  };
  // What Enter with a label does.
  enum class Entry : uint8_t {
    Start,     // the slot is to run the plan on the unit
    Empty,     // nothing was scanned
    Busy,      // the slot is still testing its unit; the scan is dropped
    BadLabel,  // not printable UTF-8 text
    NoPlan,    // no plan has been chosen
    Scanned,   // a label scanned for a plan whose labels come from the line's server
  };

  // The steps of the plan chosen, by name; none before one is chosen. A
  // new plan puts the tile back to waiting. With `server_labels` each unit
  // starts without a scan and the line's server gives it its label.
  void SetPlan(QStringList step_names, bool server_labels = false);
  bool server_labels() const { return server_labels_; }
  bool has_plan() const { return !step_names_.isEmpty(); }

  // Enter in the label field with `typed` in it. On Start the tile shows
  // the unit as running from now on.
  Entry Enter(const QString& typed);
  void Apply(const SlotEvent& event);

  Phase phase() const { return phase_; }
  bool ended() const { return phase_ == Phase::Passed || phase_ == Phase::Failed; }
  const QString& label() const { return label_; }
  // The step under way (or the last one, once ended); -1 before the first.
  int current_step() const { return current_step_; }
  QString current_step_name() const;
  // The procedure's last message within the step under way.
  const QString& step_text() const { return step_text_; }
  // Over the whole plan, 0 to kProgressMax: the steps ended and the
  // current one's own progress.
  int progress() const;
  static constexpr int kProgressMax = 1000;
  // Each ended step as a line: a tick or a cross, its name and its values.
  const QStringList& step_lines() const { return step_lines_; }
  // Under FAIL: the step that failed, with its value and limit or its
  // message; the reason of a refusal.
  const QString& failure() const { return failure_; }

 private:
  QStringList step_names_;
  bool server_labels_ = false;
  Phase phase_ = Phase::Waiting;
  QString label_;
  int current_step_ = -1;
  int steps_ended_ = 0;
  int step_percent_ = 0;
  QString step_text_;
  QStringList step_lines_;
  QString failure_;
};

}  // namespace volmar
