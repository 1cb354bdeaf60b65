// A plan run's steps and measurements as rows the figures can count: one
// row for each step that ran, and one for each measurement of that step's
// last attempt. The rows are derived from the record's steps text and kept
// beside the record in both stores, written again whenever that text is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/figure_query.h"
#include "records/record.h"

namespace volmar::records {

struct RecordCheck {
  int64_t step_position = 0;  // the step's place in the run's steps, from 0
  int64_t position = 0;       // 0 for the step itself; its measurements from 1
  std::string step;
  std::string measurement;  // empty for the step itself
  bool passed = false;
  std::optional<double> value;  // a measurement's value, when it is a number
  std::optional<double> low;    // a measurement's range, when it has one
  std::optional<double> high;
  std::string unit;
  bool operator==(const RecordCheck&) const = default;
};

// The rows of a steps text as plans/plan_json.h writes it. A text that does
// not parse, or parts of it that are not what that writer writes, give no
// rows: a damaged record is counted by its outcome alone.
std::vector<RecordCheck> ChecksOf(const std::string& steps_json);
// A record's rows: those of its steps when its run was an attempt (it
// ended with a verdict); none for a single procedure's run, nor for one
// stopped or interrupted, which the figures never count.
std::vector<RecordCheck> ChecksOf(const Record& record);
bool IsAttempt(RecordOutcome outcome);
// The condition on a records row `r` that its run was an attempt.
std::string AttemptCondition(const std::string& r = "r");

// The table "record_checks" and its index in `dialect`: the record's UUID
// and then RecordCheck's fields, in order.
std::string RecordChecksTableSql(SqlDialect dialect, bool temporary = false);
// The index of the records that the yield reads alone, in the order it
// goes through a unit's runs; the same in both dialects.
const char* RecordsForYieldIndexSql();
// The index of the measured numbers, in the order their distributions are
// summed.
const char* RecordValuesIndexSql();
// Its columns, separated by ", ".
const char* RecordChecksColumns();

}  // namespace volmar::records
