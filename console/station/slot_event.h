// What a slot tells the Station window as its run goes: made on the slot's
// own thread, carried to the window's thread by a queued signal, and read
// there alone. Plain values: nothing in it points back into the slot.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include "procedures/procedure_result.h"

namespace volmar {

struct SlotEvent {
  enum class Kind : uint8_t {
    Started,       // the run begins on the unit `label`
    Labelled,      // the line's server gave the unit its `label`
    StepStarted,   // step `step` begins
    Text,          // a procedure's message: the current step's text
    Progress,      // the current step's own progress, `percent`
    AttemptEnded,  // an attempt of step `step` failed and the step is tried again
    StepEnded,     // step `step` ended, `passed` or not, `lines` its values
    Ended,         // the unit's verdict is `outcome`
    Refused,       // the run did not start: `text` says why
  };

  Kind kind = Kind::Text;
  QString label;
  // In the plan, from 0.
  int step = -1;
  int percent = 0;
  bool passed = false;
  ProcedureOutcome outcome = ProcedureOutcome::Passed;
  // The message, the reason of a refusal, or what ended a step.
  QString text;
  // Each measurement of the step as "name = value unit, limit L".
  QStringList lines;
};

}  // namespace volmar

Q_DECLARE_METATYPE(volmar::SlotEvent)
