// What a slot tells as its run goes: the run's start, each step, the
// progress of a transfer, each attempt and measurement as it ends, the
// procedures' messages as text, the adapter's comings and goings, and the
// run's end with its verdict.
//
// Every call comes from the slot's own thread, never the caller's: a window
// turns each into a queued signal, and the command line's printer takes its
// own lock. What a call is handed lives only for the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/port/connection_state.h"
#include "plans/plan.h"
#include "plans/plan_run.h"
#include "procedures/procedure_result.h"
#include "station/exit_code.h"
#include "station/port_refusal.h"

namespace volmar::station {

enum class MissingRecord : uint8_t {
  None,
  Start,  // its start could not be written: nothing was sent
  End,    // the procedure ran, its end could not be written
};

struct RunStart {
  std::string unit;  // the unit's label; empty for none
  uint8_t address = 1;
  // The plan's name and revision; empty for one procedure.
  std::string plan;
  std::string revision;
  // The procedure's name (records::procedure::k...): "plan" for a plan.
  std::string procedure;
  size_t steps = 1;  // how many steps the run has
};

struct StepStart {
  std::string name;  // the plan's step, or the procedure's name
  size_t index = 0;  // from 0
  size_t count = 1;
};

struct RunEnd {
  std::string unit;
  // False when nothing was sent: the port was refused, or the record asked
  // for could not be started. `verdict` means nothing then.
  bool tested = true;
  ProcedureOutcome verdict = ProcedureOutcome::Passed;
  // As the command line's: 4 for a missing record above all.
  ExitCode exit_code = ExitCode::kPassed;
  // The text the run ended with: the procedure's message, or the STATUS
  // field's; for a plan, the failing step's last attempt's.
  std::string text;
  // A plan's first step that did not pass, from 0; none when all passed.
  std::optional<size_t> failing_step;
  std::string failing_step_name;
  // A plan's every step, for its report (JUnit); empty for one procedure.
  plans::PlanRun plan_run;
  MissingRecord missing_record = MissingRecord::None;
  // Why the record is missing or could not be kept; empty when it was.
  std::string record_error;
  // Why the line's server could not allocate the unit's label: nothing was
  // sent then.
  std::string label_error;
  // Why the port could not be opened: nothing was sent then.
  std::optional<PortRefusal> port_refused;
  // The procedure's own time, as its record keeps it.
  uint64_t duration_us = 0;
};

class SlotObserver {
 public:
  virtual ~SlotObserver() = default;
  virtual void RunStarted(const RunStart& /*start*/) {}
  // The line's server gave the unit its label, once the line is open and
  // before the record and the first request.
  virtual void UnitLabelled(std::string_view /*unit*/) {}
  virtual void StepStarted(const StepStart& /*step*/) {}
  // A transfer's progress within the step, from 0 to 1.
  virtual void Progress(double /*fraction*/) {}
  // An attempt of a step ended, with its measurements (a plan's), or the
  // one procedure's one attempt.
  virtual void AttemptEnded(const StepStart& /*step*/, const plans::AttemptResult& /*attempt*/) {}
  // A procedure's message box, as text (UTF-8); no box is shown.
  virtual void Message(std::string_view /*text*/) {}
  // The keypad test waits for the `number`th of `count` keys, which the
  // terminal's display asks for with `prompt` (UTF-8).
  virtual void KeyAsked(size_t /*number*/, size_t /*count*/, std::string_view /*prompt*/) {}
  // The slot's adapter went, is back but held, or is there again.
  virtual void ConnectionChanged(const ConnectionState& /*state*/) {}
  virtual void RunEnded(const RunEnd& /*end*/) {}
};

}  // namespace volmar::station
