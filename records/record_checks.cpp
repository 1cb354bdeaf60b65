/*
 * Flattens a plan run's steps text into rows and supplies the SQL for the table and indexes that
 * hold them. ChecksOf walks the JSON array, emits a row for each step that ran and lets
 * AddMeasurements append that step's measurements right after it. The JSON helpers answer a
 * missing or mistyped field with an empty value instead of throwing, so damage in one place costs
 * only what it touches. The rule for which runs count exists twice, in C++ and as an SQL
 * condition.
 */
#include "records/record_checks.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "records/record.h"

namespace volmar::records {

namespace {

using nlohmann::json;

std::string TextIn(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Beyond this a value's square, which its spread is summed from, would not
// be a number: no terminal measures so much.
constexpr double kLargestValue = 1e100;

std::optional<double> NumberIn(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  const double number = found->get<double>();
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with numbers that are too large.
  if (!(std::fabs(number) <= kLargestValue)) return std::nullopt;
  return number;
}

// Only a JSON true counts; 1 or "true" reads as false.
bool TrueIn(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// The measurements of a step's last attempt.
void AddMeasurements(const json& step, RecordCheck check, std::vector<RecordCheck>& checks) {
  const auto attempts = step.find("attempts");
  if (attempts == step.end() || !attempts->is_array() || attempts->empty()) return;
  const json& last = attempts->back();
  if (!last.is_object()) return;
  const auto measurements = last.find("measurements");
  if (measurements == last.end() || !measurements->is_array()) return;
  // `check` is the function's own copy: the step's name and place carry over to each row, while
  // the other fields are set afresh each time.
  for (const json& m : *measurements) {
    // Counted before the entry is examined, so a damaged one leaves a gap: with the second of
    // three unreadable, the rows have positions 1 and 3.
    ++check.position;
    if (!m.is_object()) continue;
    check.measurement = TextIn(m, "name");
    check.passed = TrueIn(m, "ok");
    check.value = NumberIn(m, "value");
    check.unit = TextIn(m, "unit");
    const auto validator = m.find("validator");
    const bool range = validator != m.end() && validator->is_object();
    // Each bound is read by itself, so a one-sided range leaves the other empty.
    check.low = range ? NumberIn(*validator, "low") : std::nullopt;
    check.high = range ? NumberIn(*validator, "high") : std::nullopt;
    checks.push_back(check);
  }
}

}  // namespace

std::vector<RecordCheck> ChecksOf(const std::string& steps_json) {
  std::vector<RecordCheck> checks;
  // With exceptions turned off, a text that does not parse gives a discarded value, which is not
  // an array and so ends in no rows.
  const json steps = json::parse(steps_json, nullptr, false);
  if (!steps.is_array()) return checks;
  int64_t position = -1;
  for (const json& step : steps) {
    // Steps that did not run still use up a number: if the second of three was skipped, the rows
    // carry step positions 0 and 2.
    ++position;
    if (!step.is_object() || !TrueIn(step, "ran")) continue;
    RecordCheck check;
    check.step_position = position;
    check.step = TextIn(step, "step");
    check.passed = TextIn(step, "result") == RecordOutcomeName(RecordOutcome::Passed);
    checks.push_back(check);
    check.passed = false;
    AddMeasurements(step, check, checks);
  }
  return checks;
}

std::vector<RecordCheck> ChecksOf(const Record& record) {
  if (!record.plan || !IsAttempt(record.outcome)) return {};
  return ChecksOf(record.plan->steps);
}

// Must exclude the same outcomes as AttemptCondition, or the rows kept and the runs counted would
// disagree. No answer and file errors do count as attempts.
bool IsAttempt(RecordOutcome outcome) {
  return outcome != RecordOutcome::Stopped && outcome != RecordOutcome::Interrupted;
}

// For "r" this gives r.outcome NOT IN ('stopped', 'interrupted'). `r` goes into the SQL as it
// stands, so it must be an alias fixed in the code.
std::string AttemptCondition(const std::string& r) {
  return r + ".outcome NOT IN ('" + RecordOutcomeName(RecordOutcome::Stopped) + "', '" +
         RecordOutcomeName(RecordOutcome::Interrupted) + "')";
}

std::string RecordChecksTableSql(SqlDialect dialect, bool temporary) {
  const bool sqlite = dialect == SqlDialect::Sqlite;
  // REAL is eight bytes in SQLite but only four in PostgreSQL, where it would round the values.
  const std::string real = sqlite ? "REAL" : "DOUBLE PRECISION";
  // Kept in the order of its key in the station's file, so that a record's
  // rows are read together.
  return std::string(temporary ? "CREATE TEMP TABLE" : "CREATE TABLE") +
         " record_checks (uuid TEXT NOT NULL, step_position INTEGER NOT NULL,"
         " position INTEGER NOT NULL, step TEXT NOT NULL, measurement TEXT NOT NULL,"
         " passed INTEGER NOT NULL, value " +
         real + ", low " + real + ", high " + real +
         ", unit TEXT NOT NULL, PRIMARY KEY (uuid, step_position, position))" +
         (sqlite ? " WITHOUT ROWID" : "");
}

const char* RecordsForYieldIndexSql() {
  return "CREATE INDEX records_for_yield ON records (unit, plan_name, procedure, started_utc,"
         " outcome, ended_utc, duration_ms, station, slot_name, file_sha256, uuid)";
}

const char* RecordValuesIndexSql() {
  // Both databases use a partial index only for a query whose own conditions imply this WHERE, so
  // such a query has to state both parts. Step rows and measurements without a number stay out of
  // it.
  return "CREATE INDEX record_values ON record_checks (step, measurement, unit, low, high, value,"
         " position) WHERE position > 0 AND value IS NOT NULL";
}

// The order is that of the table's columns; values bound to this list must follow it.
const char* RecordChecksColumns() {
  return "uuid, step_position, position, step, measurement, passed, value, low, high, unit";
}

}  // namespace volmar::records
