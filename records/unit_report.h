// Whether a unit has passed every factory test since its last programming.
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
  // The unit's last firmware programming that passed; none when none did.
  std::optional<Record> programming;
  std::vector<FactoryTestState> tests;  // in FactoryTests() order
  // Programmed, and the latest run of each factory test since then passed.
  bool passed() const;
};

// The report of a unit from its records (any order).
UnitReport ReportUnit(const std::vector<Record>& records);

}  // namespace volmar::records
