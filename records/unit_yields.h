// What each unit's attempts at a target come to, as the yield counts them:
// one row per unit and target, computed by one query. The yield runs that
// query over the runs its filter picks; both stores keep its rows for every
// run in the table "unit_yields", refreshed in the transaction of each
// record written, so that the yield of a whole history reads one row per
// unit instead of every run.
#pragma once

#include <string>

#include "records/figure_query.h"

namespace volmar::records {

// The conditions on the runs the rows are of, each beginning " AND ": on a
// records row `r` with a unit label, on one `r` without (a unit of its
// own), and on the unit's runs `s` its second attempt is looked for among.
struct UnitRuns {
  std::string labelled;
  std::string unlabelled;
  std::string second;
};

// Which of the first attempt's columns are worked out; those left out are
// NULL (the live yield asks only for the groupings it shares out by).
struct FirstAttemptColumns {
  bool station = true;
  bool slot = true;
  bool image = true;
};

// One row per unit and target of the attempts among `runs`, its columns
// those of UnitYieldsColumns(), in order:
// - unit_key: the unit label, or the run's UUID for a run without one;
// - plan_name, procedure: the target;
// - first_started, first_station, first_slot: the first attempt's (two
//   started in the same microsecond are taken failure first);
// - first_pass, second_pass, last_pass: 1 when the first attempt passed,
//   when the second did at the latest, when the latest did;
// - attempts, last_ended, duration_sum, durations: the attempts, the latest
//   end, the sum of the durations and how many had one;
// - image: the SHA-256 the unit was last programmed with at or before its
//   first attempt.
std::string UnitYieldsSql(SqlDialect dialect, const UnitRuns& runs,
                          const FirstAttemptColumns& columns = {});
const char* UnitYieldsColumns();

// The table and its index in `dialect`.
std::string UnitYieldsTableSql(SqlDialect dialect);
// Fills the empty table from every record there is, in one statement.
std::string FillUnitYieldsSql(SqlDialect dialect);
// The two statements that refresh the rows of the units whose keys
// `keys` matches (" = ?1", " = ANY($1::text[])"): their rows removed, then
// made again from their runs along records_for_yield.
std::string RemoveUnitYieldsSql(const std::string& keys);
std::string RefreshUnitYieldsSql(SqlDialect dialect, const std::string& keys);

// The unit key of a records row `r`.
std::string UnitKeyOf(const std::string& r = "r");
// The firmware last programmed into unit `unit` at or before `started`,
// found along records_for_yield.
std::string ImageOf(const std::string& unit, const std::string& started);

// The records by outcome, with the columns that the runs which were no
// attempt and the failed attempts are read from alone.
const char* RecordsByOutcomeIndexSql();

}  // namespace volmar::records
