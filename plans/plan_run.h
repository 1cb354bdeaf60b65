// Runs a test plan on one unit over one Link: each step in order, tried as
// often as it allows, each measurement judged against its limit as it is
// taken, and one verdict for the unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/link.h"
#include "plans/measured_value.h"
#include "plans/pinned_files.h"
#include "plans/plan.h"
#include "procedures/operator.h"
#include "procedures/pattern_random.h"
#include "procedures/procedure_result.h"

namespace volmar::plans {

struct MeasurementResult {
  std::string name;
  std::string unit;
  MeasuredValue value;  // none when the exchange that was to bring it failed
  Validator validator;
  bool passed = false;
};

struct AttemptResult {
  unsigned index = 1;  // 1 for the first attempt
  ProcedureOutcome outcome = ProcedureOutcome::Passed;
  // The procedure's message box, or the STATUS text of a measurement's
  // exchange that failed; empty otherwise.
  std::string text;
  uint64_t duration_us = 0;
  std::vector<MeasurementResult> measurements;
};

struct StepRun {
  size_t index = 0;  // in the plan, from 0
  // False for a step after one that ended the plan: nothing was sent for it.
  bool ran = false;
  std::vector<AttemptResult> attempts;
  // The last attempt's outcome.
  ProcedureOutcome outcome = ProcedureOutcome::Passed;
  uint64_t duration_us = 0;  // of all its attempts
};

struct PlanRun {
  std::vector<StepRun> steps;  // one per step of the plan, in its order
  // Passed when every step passed; otherwise the gravest outcome of a step.
  ProcedureOutcome verdict = ProcedureOutcome::Passed;
  uint64_t duration_us = 0;
};

// Told as the run goes, to show each attempt as it ends.
class PlanObserver {
 public:
  virtual ~PlanObserver() = default;
  // The step at `index` of the plan begins its first attempt.
  virtual void StepStarted(const PlanStep& /*step*/, size_t /*index*/) {}
  virtual void AttemptEnded(const PlanStep& /*step*/, const StepRun& /*run*/,
                            const AttemptResult& /*attempt*/) {}
  virtual void StepEnded(const PlanStep& /*step*/, const StepRun& /*run*/) {}
};

// A terminal's text (code page 1254 bytes) as UTF-8, for the measured texts.
using TerminalText = std::string (*)(std::string_view bytes);

struct PlanContext {
  Link& link;
  // The unit's address, the message boxes and the stop request; the plan
  // answers the file dialogs and the EEPROM address itself.
  Operator& op;
  PatternRandom& random;
  const PinnedFiles& files;
  TerminalText terminal_text;
  PlanObserver* observer = nullptr;
};

// Runs `plan` on the unit at context.op's address. A plan with a loop-test
// step needs the link's AuxPort set up.
PlanRun RunPlan(const Plan& plan, const PlanContext& context);

// One of the console's procedures (IsProcedure(kind)) on the unit at op's
// address, its file chosen by op.
ProcedureResult RunProcedure(StepKind kind, Link& link, Operator& op, PatternRandom& random);

// Of two outcomes the graver: a stop or a lost line outweighs a failed check.
ProcedureOutcome GraverOutcome(ProcedureOutcome a, ProcedureOutcome b);

}  // namespace volmar::plans
