// A plan run's attempts and steps as JSON: the values with their type, each
// limit as its parts beside its printed form. The command line prints an
// attempt so as it ends, and a record keeps a unit's steps so.
#pragma once

#include <nlohmann/json.hpp>

#include "plans/plan.h"
#include "plans/plan_run.h"

namespace volmar::plans {

// {"equals": 3}, {"low": 1, "high": null, "comparison": "GELE"}, {"matches": "..."}.
nlohmann::ordered_json LimitJson(const Validator& validator);
// An array of {"name", "value", "unit", "limit", "validator", "ok"}.
nlohmann::ordered_json MeasurementsJson(const std::vector<MeasurementResult>& measurements);
// {"step", "index", "kind", "attempt", "attempts", "result", "message", "ms", "measurements"}.
nlohmann::ordered_json AttemptJson(const PlanStep& step, const StepRun& run,
                                   const AttemptResult& attempt);
// Every step of the run: {"step", "index", "kind", "ran", "result", "ms", "attempts": [...]}.
nlohmann::ordered_json StepsJson(const Plan& plan, const PlanRun& run);

// "passed", "failed", "no answer", ...: the names the records keep.
const char* OutcomeName(ProcedureOutcome outcome);

}  // namespace volmar::plans
