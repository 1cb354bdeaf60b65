// Whether a unit has passed every factory test since its latest programming,
// which must have passed itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/record.h"

namespace volmar::records {

struct FactoryTestState {
  std::string procedure;         // one of FactoryTests()
  std::optional<Record> latest;  // its latest run since the programming; none when not run
  bool passed() const { return latest && latest->outcome == RecordOutcome::Passed; }
};

struct UnitReport {
  // The unit's latest firmware programming, whatever its outcome: a later
  // programming that failed or never ended leaves the unit unprogrammed,
  // however many passed before. None when none is recorded.
  std::optional<Record> programming;
  std::vector<FactoryTestState> tests;  // in FactoryTests() order
  // The unit's latest run of a test plan; none when it was never tested
  // with one.
  std::optional<Record> plan_run;
  // A unit tested with a plan: its latest plan run passed. Otherwise the
  // latest programming passed, and so did the latest run of each factory
  // test since then.
  bool passed() const;
};

// The report of a unit from its records (any order).
UnitReport ReportUnit(const std::vector<Record>& records);

}  // namespace volmar::records
