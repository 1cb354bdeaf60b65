/*
 * Builds the SQL text behind the yield rows; nothing here runs a query. UnitYieldsSql is the core:
 * it joins a grouped select for labelled units with a plain one for runs without a label, then
 * cuts the packed keys into columns. Filling and refreshing put that select behind an INSERT, so
 * the select, UnitYieldsColumns and the table have to keep the same set of columns.
 */
#include "records/unit_yields.h"

#include "records/record.h"
#include "records/record_checks.h"

namespace volmar::records {

namespace {

std::string PassedText() {
  return std::string("'") + RecordOutcomeName(RecordOutcome::Passed) + "'";
}

// A run's start as text that sorts in time order, and its width: the
// station's file keeps UtcText; the server's time becomes its microseconds.
std::string TimeKey(SqlDialect dialect, const std::string& r) {
  if (dialect == SqlDialect::Sqlite) return r + ".started_utc";
  // Padded with zeros to 17 digits so that text order is number order: unpadded, '999' would sort
  // after '1000'.
  return "lpad(CAST(CAST(EXTRACT(EPOCH FROM " + r +
         ".started_utc) * 1000000 AS BIGINT) AS TEXT), 17, '0')";
}
// Must match what TimeKey yields for the dialect, since the verdict and the text after it are cut
// out by position.
size_t TimeKeyWidth(SqlDialect dialect) {
  return dialect == SqlDialect::Sqlite ? UtcText(0).size() : 17;
}
// Text compared byte by byte, whatever the server's collation.
std::string Bytewise(SqlDialect dialect, const std::string& text) {
  // The parentheses put the collation on the whole concatenated key, not on its last part.
  return dialect == SqlDialect::Sqlite ? text : "(" + text + ") COLLATE \"C\"";
}

}  // namespace

// Each unit's attempts at a target are read in the order of the index
// records_for_yield and summed up by their first and latest attempt, found
// as the least and greatest of a key made of the start and the verdict
// ("1" passed); the first attempt's station and slot are the least of that
// key followed by them. Only a unit whose first attempt failed looks up its
// second.
std::string UnitYieldsSql(SqlDialect dialect, const UnitRuns& runs,
                          const FirstAttemptColumns& columns) {
  // '0' sorts before '1', so of two runs with the same start MIN takes the failed one and MAX the
  // passed one.
  const std::string verdict = "CASE WHEN r.outcome = " + PassedText() + " THEN '1' ELSE '0' END";
  const std::string key = TimeKey(dialect, "r") + " || " + verdict;
  const std::string station_key = key + " || r.station";
  // Without COALESCE a NULL slot would make the whole key NULL; MIN would skip it and report a
  // later attempt's slot.
  const std::string slot_key = key + " || COALESCE(r.slot_name, '')";
  std::string labelled_firsts = ", MIN(" + Bytewise(dialect, key) + ") AS first_key";
  // A run without a label is a group of its own, so its bare key stands where the labelled select
  // has MIN. UNION ALL matches columns by position: both lists must grow in the same order.
  std::string unlabelled_firsts = ", " + key;
  if (columns.station) {
    labelled_firsts += ", MIN(" + Bytewise(dialect, station_key) + ") AS station_key";
    unlabelled_firsts += ", " + station_key;
  }
  if (columns.slot) {
    labelled_firsts += ", MIN(" + Bytewise(dialect, slot_key) + ") AS slot_key";
    unlabelled_firsts += ", " + slot_key;
  }
  const std::string attempt = AttemptCondition("r");
  const std::string labelled =
      "SELECT r.unit AS unit_key, r.plan_name, r.procedure, MAX(" + Bytewise(dialect, key) +
      ") AS last_key, COUNT(*) AS attempts, MIN(r.started_utc) AS first_started,"
      " MAX(r.ended_utc) AS last_ended, SUM(r.duration_ms) AS duration_sum,"
      " COUNT(r.duration_ms) AS durations" +
      labelled_firsts + " FROM records r WHERE " + attempt + " AND r.unit <> ''" + runs.labelled +
      " GROUP BY r.unit, r.plan_name, r.procedure";
  const std::string unlabelled = "SELECT r.uuid, r.plan_name, r.procedure, " + key +
                                 ", 1, r.started_utc, r.ended_utc, r.duration_ms,"
                                 " CASE WHEN r.duration_ms IS NULL THEN 0 ELSE 1 END" +
                                 unlabelled_firsts + " FROM records r WHERE " + attempt +
                                 " AND r.unit = ''" + runs.unlabelled;
  // IS NOT DISTINCT FROM also matches two NULL plan names, where = would lose the runs made
  // without a plan.
  const std::string second =
      "(SELECT CASE WHEN s.outcome = " + PassedText() +
      " THEN 1 ELSE 0 END FROM records s WHERE s.unit = units.unit_key"
      " AND s.procedure = units.procedure AND s.plan_name IS NOT DISTINCT FROM units.plan_name"
      " AND s.started_utc > units.first_started AND " +
      AttemptCondition("s") + runs.second + " ORDER BY s.started_utc LIMIT 1)";
  const std::string width = std::to_string(TimeKeyWidth(dialect));
  // substr counts from 1: with a width of 17 the verdict is character 18 and the station or slot
  // begins at 19.
  const auto verdict_of = [&width](const std::string& k) {
    return "CASE WHEN substr(" + k + ", " + width + " + 1, 1) = '1' THEN 1 ELSE 0 END";
  };
  const auto after_key = [&width](const std::string& k) {
    return "substr(" + k + ", " + width + " + 2)";
  };
  // The second_pass branches are tried in order: a passed first attempt gives 1, a lone failed one
  // 0, and only then is the subquery asked, with no row counting as 0. A failure followed by a
  // pass gives first_pass 0 and second_pass 1.
  return "SELECT unit_key, plan_name, procedure, first_started, " +
         (columns.station ? after_key("station_key") : "NULL") + " AS first_station, " +
         (columns.slot ? after_key("slot_key") : "NULL") + " AS first_slot, " +
         verdict_of("first_key") + " AS first_pass, CASE WHEN substr(first_key, " + width +
         " + 1, 1) = '1' THEN 1 WHEN attempts < 2 THEN 0 ELSE COALESCE(" + second +
         ", 0) END AS second_pass, " + verdict_of("last_key") +
         " AS last_pass, attempts, last_ended, duration_sum, durations, " +
         (columns.image ? ImageOf("unit_key", "first_started") : "NULL") + " AS image FROM (" +
         labelled + " UNION ALL " + unlabelled + ") AS units";
}

// In the order of UnitYieldsSql's select, because INSERT pairs the two by position.
const char* UnitYieldsColumns() {
  return "unit_key, plan_name, procedure, first_started, first_station, first_slot, first_pass,"
         " second_pass, last_pass, attempts, last_ended, duration_sum, durations, image";
}

// The index is not unique: a unit has one row for each target.
std::string UnitYieldsTableSql(SqlDialect dialect) {
  const bool sqlite = dialect == SqlDialect::Sqlite;
  const std::string time = sqlite ? "TEXT" : "TIMESTAMPTZ";
  const std::string integer = sqlite ? "INTEGER" : "BIGINT";
  return "CREATE TABLE unit_yields (unit_key TEXT NOT NULL, plan_name TEXT, procedure TEXT NOT "
         "NULL,"
         " first_started " +
         time +
         " NOT NULL, first_station TEXT NOT NULL, first_slot TEXT NOT NULL,"
         " first_pass INTEGER NOT NULL, second_pass INTEGER NOT NULL, last_pass INTEGER NOT NULL,"
         " attempts " +
         integer + " NOT NULL, last_ended " + time + ", duration_sum " + integer + ", durations " +
         integer +
         " NOT NULL, image TEXT);"
         "CREATE INDEX unit_yields_of_unit ON unit_yields (unit_key)";
}

// Empty UnitRuns add no condition, so every attempt is taken.
std::string FillUnitYieldsSql(SqlDialect dialect) {
  return std::string("INSERT INTO unit_yields (") + UnitYieldsColumns() + ") " +
         UnitYieldsSql(dialect, {});
}

std::string RemoveUnitYieldsSql(const std::string& keys) {
  return "DELETE FROM unit_yields WHERE unit_key" + keys;
}

// Goes after RemoveUnitYieldsSql with the same keys, or the old rows stay beside the new. The keys
// occur twice in the text, so a numbered placeholder lets one bound value serve both.
std::string RefreshUnitYieldsSql(SqlDialect dialect, const std::string& keys) {
  return std::string("INSERT INTO unit_yields (") + UnitYieldsColumns() + ") " +
         UnitYieldsSql(dialect, {" AND r.unit" + keys, " AND r.uuid" + keys, ""});
}

// Has to agree with the unit_key of both selects in UnitYieldsSql, or a refresh would miss rows.
std::string UnitKeyOf(const std::string& r) {
  return "CASE WHEN " + r + ".unit = '' THEN " + r + ".uuid ELSE " + r + ".unit END";
}

// Both arguments are SQL expressions, not values. Runs without a label share the empty unit, so
// that unit is shut out; a failed programming is passed over, and the result is NULL when none
// fits.
std::string ImageOf(const std::string& unit, const std::string& started) {
  return "(SELECT p.file_sha256 FROM records p WHERE p.unit = " + unit + " AND p.unit <> ''" +
         " AND p.plan_name IS NULL AND p.procedure = '" + procedure::kProgram +
         "' AND p.started_utc <= " + started + " AND p.outcome = " + PassedText() +
         " ORDER BY p.started_utc DESC LIMIT 1)";
}

const char* RecordsByOutcomeIndexSql() {
  return "CREATE INDEX records_by_outcome ON records (outcome, started_utc, station, slot_name,"
         " unit, plan_name, procedure, uuid)";
}

}  // namespace volmar::records
