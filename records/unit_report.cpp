/*
 * Boils a unit's records down to one verdict: a first pass finds the latest programming and the
 * latest plan run, then each factory test gets its latest run that started no earlier than that
 * programming.
 */
#include "records/unit_report.h"

#include <algorithm>

namespace volmar::records {

bool UnitReport::passed() const {
  if (plan_run) return plan_run->outcome == RecordOutcome::Passed;
  return programming && programming->outcome == RecordOutcome::Passed &&
         std::all_of(tests.begin(), tests.end(),
                     [](const FactoryTestState& t) { return t.passed(); });
}

UnitReport ReportUnit(const std::vector<Record>& records) {
  UnitReport report;
  for (const Record& r : records) {
    if (r.procedure == procedure::kProgram &&
        (!report.programming || r.started_us > report.programming->started_us)) {
      report.programming = r;
    }
    if (r.procedure == procedure::kPlan &&
        (!report.plan_run || r.started_us > report.plan_run->started_us)) {
      report.plan_run = r;
    }
  }
  // Needs the final programming, so it cannot join the loop above: records come in any order.
  // Without a programming every test stays without a run.
  for (const char* test : FactoryTests()) {
    FactoryTestState state{test, std::nullopt};
    if (report.programming) {
      for (const Record& r : records) {
        if (r.procedure != test || r.started_us < report.programming->started_us) continue;
        if (!state.latest || r.started_us > state.latest->started_us) state.latest = r;
      }
    }
    report.tests.push_back(std::move(state));
  }
  return report;
}

}  // namespace volmar::records
