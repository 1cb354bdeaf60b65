#include "plans/plan_json.h"

#include <algorithm>
#include <iterator>

#include "records/record.h"

namespace volmar::plans {

namespace {

nlohmann::ordered_json ValueJson(const MeasuredValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return nullptr;
}

}  // namespace

const char* OutcomeName(ProcedureOutcome outcome) {
  return records::RecordOutcomeName(records::RecordOutcomeOf(outcome));
}

nlohmann::ordered_json LimitJson(const Validator& v) {
  nlohmann::ordered_json limit;
  switch (v.kind) {
    case Validator::Kind::Equals:
      limit["equals"] = ValueJson(v.expected);
      break;
    case Validator::Kind::InRange:
      limit["low"] = v.low ? nlohmann::ordered_json(*v.low) : nullptr;
      limit["high"] = v.high ? nlohmann::ordered_json(*v.high) : nullptr;
      limit["comparison"] = RangeComparisonName(v.comparison);
      break;
    case Validator::Kind::Matches:
      limit["matches"] = v.pattern ? v.pattern->pattern() : std::string();
      break;
  }
  return limit;
}

nlohmann::ordered_json MeasurementsJson(const std::vector<MeasurementResult>& measurements) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  std::transform(measurements.begin(), measurements.end(), std::back_inserter(all),
                 [](const MeasurementResult& m) {
                   return nlohmann::ordered_json{{"name", m.name},
                                                 {"value", ValueJson(m.value)},
                                                 {"unit", m.unit},
                                                 {"limit", m.validator.Describe()},
                                                 {"validator", LimitJson(m.validator)},
                                                 {"ok", m.passed}};
                 });
  return all;
}

nlohmann::ordered_json AttemptJson(const PlanStep& step, const StepRun& run,
                                   const AttemptResult& attempt) {
  return {
      {"step", step.name},
      {"index", run.index + 1},
      {"kind", StepKindName(step.kind)},
      {"attempt", attempt.index},
      {"attempts", step.attempts},
      {"result", OutcomeName(attempt.outcome)},
      {"message", attempt.text},
      {"ms", attempt.duration_us / 1000},
      {"measurements", MeasurementsJson(attempt.measurements)},
  };
}

nlohmann::ordered_json StepsJson(const Plan& plan, const PlanRun& run) {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (const StepRun& step_run : run.steps) {
    const PlanStep& step = plan.steps[step_run.index];
    nlohmann::ordered_json attempts = nlohmann::ordered_json::array();
    std::transform(step_run.attempts.begin(), step_run.attempts.end(), std::back_inserter(attempts),
                   [](const AttemptResult& attempt) {
                     return nlohmann::ordered_json{
                         {"attempt", attempt.index},
                         {"result", OutcomeName(attempt.outcome)},
                         {"message", attempt.text},
                         {"ms", attempt.duration_us / 1000},
                         {"measurements", MeasurementsJson(attempt.measurements)}};
                   });
    steps.push_back({{"step", step.name},
                     {"index", step_run.index + 1},
                     {"kind", StepKindName(step.kind)},
                     {"ran", step_run.ran},
                     {"result", step_run.ran ? OutcomeName(step_run.outcome) : "not run"},
                     {"ms", step_run.duration_us / 1000},
                     {"attempts", attempts}});
  }
  return steps;
}

}  // namespace volmar::plans
