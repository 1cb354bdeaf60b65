#include "records/yield_figures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

#include "records/figure_query.h"
#include "records/record.h"
#include "records/record_checks.h"
#include "records/unit_yields.h"

namespace volmar::records {

namespace {

std::string Quoted(RecordOutcome outcome) {
  return std::string("'") + RecordOutcomeName(outcome) + "'";
}

// What a run is of, and who: the columns of a records row `r`.
constexpr const char* kTarget = "COALESCE(r.plan_name, r.procedure)";
const std::string& UnitKey() {
  static const std::string key = UnitKeyOf("r");
  return key;
}

// A query being written: each parameter numbered as it is added.
class QueryText {
 public:
  explicit QueryText(SqlDialect dialect) : dialect_(dialect) {}
  SqlDialect dialect() const { return dialect_; }
  std::string Parameter(FigureParameter value) {
    query_.parameters.push_back(std::move(value));
    std::string placeholder(1, '?');
    placeholder += std::to_string(query_.parameters.size());
    return placeholder;
  }
  FigureQuery Finish(std::string sql) {
    query_.sql = std::move(sql);
    return std::move(query_);
  }

 private:
  SqlDialect dialect_;
  FigureQuery query_;
};

// The conditions on a records row `r` that the filter asks for, each
// beginning " AND ".
std::string Conditions(QueryText& q, const YieldFilter& f, const std::string& r = "r") {
  std::string where;
  if (f.since_us) where += " AND " + r + ".started_utc >= " + q.Parameter(UtcText(*f.since_us));
  if (f.until_us) where += " AND " + r + ".started_utc < " + q.Parameter(UtcText(*f.until_us));
  if (f.station) where += " AND " + r + ".station = " + q.Parameter(*f.station);
  if (f.unit) where += " AND " + r + ".unit = " + q.Parameter(*f.unit);
  if (f.target) {
    where += " AND COALESCE(" + r + ".plan_name, " + r + ".procedure) = " + q.Parameter(*f.target);
  }
  if (f.slot) where += " AND " + r + ".slot_name = " + q.Parameter(*f.slot);
  return where;
}

// A stretch of the units by their key, from `from` up to `to`, either end
// open. A figure of many units is read in such stretches at once, one on
// each connection, and summed: each unit lies in one stretch alone, so that
// even its distinct units add up.
struct UnitStretch {
  std::optional<std::string> from;
  std::optional<std::string> to;
};

// The condition, beginning " AND ", that `column` lies in the stretch.
std::string InStretch(QueryText& q, const UnitStretch& stretch, const std::string& column) {
  std::string where;
  if (stretch.from) where += " AND " + column + " >= " + q.Parameter(*stretch.from);
  if (stretch.to) where += " AND " + column + " < " + q.Parameter(*stretch.to);
  return where;
}

// With connections beside, the yields are read in this many stretches at
// once and each Pareto in this many: the page reads the Paretos and the
// measurements beside the yields, and each connection holds a cache of its
// own.
constexpr size_t kYieldStretches = 6;
constexpr size_t kParetoStretches = 3;

// Stretches of about as many units each, parted at the keys found along the
// index of the units' kept rows (or of the runs' units, in a file that keeps
// none): in the order of the store's own comparison, which the conditions
// of the stretches use too. One open stretch when there is nothing to part.
std::vector<UnitStretch> Stretches(RecordStore& store, size_t parts) {
  const bool kept = store.KeepsUnitYields();
  const std::string table = kept ? "unit_yields" : "records";
  const std::string column = kept ? "unit_key" : "unit";
  QueryText count_query(store.Dialect());
  const std::vector<FigureRow> counted =
      store.Figures(count_query.Finish("SELECT COUNT(*) FROM " + table));
  const int64_t count =
      counted.empty() || counted[0].empty() ? 0 : FigureInteger(counted[0][0]).value_or(0);
  std::vector<UnitStretch> stretches(1);
  for (size_t i = 1; i < parts && count >= static_cast<int64_t>(parts); ++i) {
    QueryText q(store.Dialect());
    const std::string offset =
        q.Parameter(count * static_cast<int64_t>(i) / static_cast<int64_t>(parts));
    const std::vector<FigureRow> key =
        store.Figures(q.Finish("SELECT " + column + " FROM " + table + " ORDER BY " + column +
                               " LIMIT 1 OFFSET " + offset));
    if (key.empty() || key[0].empty()) break;
    std::string bound = FigureText(key[0][0]);
    // Many rows of one key part nothing.
    if (bound == stretches.back().from) continue;
    stretches.back().to = bound;
    stretches.push_back({std::move(bound), std::nullopt});
  }
  return stretches;
}

// A start column as its day or hour, moved by the filter's
// offset. SQLite's date arithmetic rounds to the millisecond: the start is
// cut to its second first, so that 20:59:59.9999 stays in its hour.
std::string StartBucket(QueryText& q, const YieldFilter& f, const std::string& start, bool hour) {
  const std::string offset = "CAST(" + q.Parameter(f.utc_offset_s) + " AS BIGINT)";
  if (q.dialect() == SqlDialect::Sqlite) {
    return std::string("strftime('") + (hour ? "%Y-%m-%dT%H" : "%Y-%m-%d") + "', substr(" + start +
           ", 1, 19), " + offset + " || ' seconds')";
  }
  return "to_char(" + start + " AT TIME ZONE 'UTC' + " + offset + " * INTERVAL '1 second', '" +
         (hour ? "YYYY-MM-DD\"T\"HH24" : "YYYY-MM-DD") + "')";
}

// What a grouping shares out by, as columns of the rows being shared out.
struct GroupColumns {
  std::string station, slot, target, image, start;
};
// A run that was no attempt, a records row `r`: its own.
GroupColumns RunGroups() {
  return {"r.station", "r.slot_name", kTarget, ImageOf("r.unit", "r.started_utc"), "r.started_utc"};
}
// A unit at a target, a row of UnitYieldsSql: its first attempt's.
GroupColumns UnitGroups() {
  return {"first_station", "first_slot", "COALESCE(plan_name, procedure)", "image",
          "first_started"};
}

// The group of a row by `grouping`.
std::string GroupOf(QueryText& q, const YieldFilter& f, YieldGrouping grouping,
                    const GroupColumns& columns) {
  switch (grouping) {
    case YieldGrouping::Station:
      return columns.station;
    case YieldGrouping::Slot:
      return columns.slot;
    case YieldGrouping::Target:
      return columns.target;
    case YieldGrouping::Image:
      return columns.image;
    case YieldGrouping::Day:
      return StartBucket(q, f, columns.start, false);
    case YieldGrouping::Hour:
      return StartBucket(q, f, columns.start, true);
    case YieldGrouping::None:
      break;
  }
  return "''";
}

// A time column as the store returns it to FigureTime.
std::string TimeOut(SqlDialect dialect, const std::string& expression) {
  if (dialect == SqlDialect::Sqlite) return expression;
  return "CAST(EXTRACT(EPOCH FROM " + expression + ") * 1000000 AS BIGINT)";
}

// Whether the units' rows that the store keeps answer the filter: they are
// of every run, so only a filter on what a unit at a target is. A unit
// label "" stands for the runs without one, which the rows key by their
// UUID.
bool KeptUnitsAnswer(const RecordStore& store, const YieldFilter& f) {
  return store.KeepsUnitYields() && !f.since_us && !f.until_us && !f.station && !f.slot &&
         !(f.unit && f.unit->empty());
}

// The kept rows of the units the filter picks.
std::string KeptUnits(QueryText& q, const YieldFilter& f, const UnitStretch& stretch) {
  std::string sql = "SELECT * FROM unit_yields u WHERE 1 = 1" + InStretch(q, stretch, "u.unit_key");
  if (f.unit) {
    const std::string unit = q.Parameter(*f.unit);
    // A run without a label is kept under its UUID, which is no label.
    sql += " AND u.unit_key = " + unit +
           " AND NOT EXISTS (SELECT 1 FROM records x WHERE x.uuid = u.unit_key AND x.unit = '')";
  }
  if (f.target) sql += " AND COALESCE(u.plan_name, u.procedure) = " + q.Parameter(*f.target);
  return sql;
}

// The units of the runs the filter picks, worked out from the runs.
std::string LiveUnits(QueryText& q, const YieldFilter& f,
                      const std::vector<YieldGrouping>& groupings, const UnitStretch& stretch) {
  const auto wanted = [&groupings](YieldGrouping grouping) {
    return std::find(groupings.begin(), groupings.end(), grouping) != groupings.end();
  };
  const FirstAttemptColumns columns{wanted(YieldGrouping::Station), wanted(YieldGrouping::Slot),
                                    wanted(YieldGrouping::Image)};
  UnitRuns runs;
  runs.labelled = Conditions(q, f) + InStretch(q, stretch, "r.unit");
  runs.unlabelled = Conditions(q, f) + InStretch(q, stretch, "r.unit");
  runs.second = Conditions(q, f, "s");
  return UnitYieldsSql(q.dialect(), runs, columns);
}

// The yields of each of `groupings` in one pass: the units at a target
// (the store's kept rows when they answer the filter, else worked out from
// the runs) and the runs that were no attempt, read along records_by_outcome,
// are summed up once and then shared out by each grouping in turn; each row
// begins with its grouping's place.
FigureQuery YieldQuery(const RecordStore& store, const YieldFilter& f,
                       const std::vector<YieldGrouping>& groupings,
                       const UnitStretch& stretch = {}) {
  QueryText q(store.Dialect());
  const std::string units =
      KeptUnitsAnswer(store, f) ? KeptUnits(q, f, stretch) : LiveUnits(q, f, groupings, stretch);
  std::string unit_groups, run_groups;
  for (size_t i = 0; i < groupings.size(); ++i) {
    const std::string name = " AS grp_" + std::to_string(i) + ", ";
    unit_groups += GroupOf(q, f, groupings[i], UnitGroups()) + name;
    run_groups += GroupOf(q, f, groupings[i], RunGroups()) + name;
  }
  const std::string unended = "r.outcome IN (" + Quoted(RecordOutcome::Stopped) + ", " +
                              Quoted(RecordOutcome::Interrupted) + ")";
  std::string sums;
  for (size_t i = 0; i < groupings.size(); ++i) {
    const bool whole = groupings[i] == YieldGrouping::None;
    const std::string grp = whole ? "''" : "COALESCE(grp_" + std::to_string(i) + ", '')";
    sums += std::string(i == 0 ? "" : " UNION ALL ") + "SELECT " + std::to_string(i) + ", " + grp +
            ", COUNT(DISTINCT unit_key), SUM(first_runs), SUM(first_pass), SUM(second_pass),"
            " SUM(last_pass), SUM(attempts), SUM(stopped), SUM(interrupted), " +
            TimeOut(q.dialect(), "MIN(first_started)") + ", " +
            TimeOut(q.dialect(), "MAX(last_ended)") +
            ", SUM(duration_sum), SUM(durations) FROM shares" + (whole ? "" : " GROUP BY " + grp);
  }
  // Read once however many groupings share it out.
  const std::string shares_as = groupings.size() > 1 ? "shares AS MATERIALIZED (" : "shares AS (";
  return q.Finish(
      "WITH " + shares_as + "SELECT " + unit_groups +
      "unit_key, 1 AS first_runs, first_pass, second_pass, last_pass, attempts,"
      " 0 AS stopped, 0 AS interrupted, first_started, last_ended, duration_sum,"
      " durations FROM (" +
      units + ") AS units UNION ALL SELECT " + run_groups +
      "NULL, 0, 0, 0, 0, 0, CASE WHEN r.outcome = " + Quoted(RecordOutcome::Stopped) +
      " THEN 1 ELSE 0 END, CASE WHEN r.outcome = " + Quoted(RecordOutcome::Interrupted) +
      " THEN 1 ELSE 0 END, NULL, NULL, NULL, 0 FROM records r WHERE " + unended + Conditions(q, f) +
      InStretch(q, stretch, "r.unit") + ") " + sums);
}

// The condition on a records row `r` that its run was an attempt that did
// not pass: its outcome one of a list, so that the records of those
// outcomes are found along an index by outcome, not among all.
std::string FailedAttemptCondition(const std::string& r) {
  std::string outcomes;
  for (const RecordOutcome outcome : RecordOutcomes()) {
    if (outcome == RecordOutcome::Passed || !IsAttempt(outcome)) continue;
    outcomes += (outcomes.empty() ? "" : ", ") + Quoted(outcome);
  }
  return r + ".outcome IN (" + outcomes + ")";
}

// The attempts the filter picks that did not pass.
std::string FailedRuns(QueryText& q, const YieldFilter& f, const UnitStretch& stretch = {}) {
  return "failed AS (SELECT r.uuid, r.unit, r.station, r.started_utc, " + UnitKey() +
         " AS unit_key, r.procedure, r.plan_name FROM records r WHERE " +
         FailedAttemptCondition("r") + Conditions(q, f) + InStretch(q, stretch, "r.unit") + ")";
}

// Each failure of the failed attempts: a plan's failed steps (position 0)
// or measurements (from 1), and a single procedure's failed run as the
// failure of its one step.
std::string Failures(bool measurements) {
  return std::string(
             "failures AS (SELECT f.*, c.step, c.measurement FROM failed f"
             " JOIN record_checks c ON c.uuid = f.uuid WHERE f.plan_name IS NOT NULL"
             " AND c.passed = 0 AND c.position ") +
         (measurements ? "> 0)"
                       : "= 0 UNION ALL SELECT f.*, f.procedure, '' FROM failed f"
                         " WHERE f.plan_name IS NULL)");
}

// A failure Pareto by step or by measurement; with `beside`, read in
// stretches of units at once and summed.
std::vector<FailureCount> Pareto(RecordStore& store, const YieldFilter& filter, bool measurements,
                                 const StoreOpener& beside) {
  const auto read = [&filter, measurements](RecordStore& on, const UnitStretch& stretch) {
    QueryText q(on.Dialect());
    const std::string failed = FailedRuns(q, filter, stretch);
    return on.Figures(q.Finish("WITH " + failed + ", " + Failures(measurements) +
                               " SELECT step, measurement, COUNT(*), COUNT(DISTINCT unit_key)"
                               " FROM failures GROUP BY step, measurement"));
  };
  std::map<std::pair<std::string, std::string>, FailureCount> counted;
  const auto add = [&counted](const std::vector<FigureRow>& rows) {
    for (const FigureRow& row : rows) {
      if (row.size() < 4) continue;
      FailureCount& bar = counted[{FigureText(row[0]), FigureText(row[1])}];
      bar.step = FigureText(row[0]);
      bar.measurement = FigureText(row[1]);
      bar.failures += FigureInteger(row[2]).value_or(0);
      bar.units += FigureInteger(row[3]).value_or(0);
    }
  };
  if (beside) {
    const std::vector<UnitStretch> stretches = Stretches(store, kParetoStretches);
    for (const std::vector<FigureRow>& rows :
         ReadEachBeside(store, beside, stretches, stretches.size(), read)) {
      add(rows);
    }
  } else {
    add(read(store, {}));
  }
  std::vector<FailureCount> bars;
  for (auto& [key, bar] : counted) bars.push_back(std::move(bar));
  std::sort(bars.begin(), bars.end(), [](const FailureCount& a, const FailureCount& b) {
    return std::tie(b.failures, a.step, a.measurement) <
           std::tie(a.failures, b.step, b.measurement);
  });
  return bars;
}

// The point the sums of a measurement are taken from: the middle of its
// range, or its one limit, or zero.
std::string ShiftOf(const std::string& low, const std::string& high) {
  return "CASE WHEN " + low + " IS NOT NULL AND " + high + " IS NOT NULL THEN (" + low + " + " +
         high + ") / 2 WHEN " + low + " IS NOT NULL THEN " + low + " WHEN " + high +
         " IS NOT NULL THEN " + high + " ELSE 0 END";
}
double Shift(const std::optional<double>& low, const std::optional<double>& high) {
  if (low && high) return (*low + *high) / 2;
  return low.value_or(high.value_or(0));
}

// Mean, standard deviation and Cpk from the count and the sums of the
// values' distances from Shift.
void Summarise(MeasurementDistribution& d, double sum, double squares) {
  if (d.count <= 0) return;
  const double n = static_cast<double>(d.count);
  const double shift = Shift(d.low, d.high);
  d.mean = shift + sum / n;
  if (d.min && d.max && *d.min == *d.max) {
    // Every value the same: no spread, whatever the sums' rounding says.
    d.mean = *d.min;
    if (d.count >= 2) d.standard_deviation = 0.0;
  } else if (d.count >= 2) {
    d.standard_deviation = std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1)));
  }
  if (d.low && d.high && d.standard_deviation && *d.standard_deviation > 0) {
    d.cpk = std::min(*d.high - *d.mean, *d.mean - *d.low) / (3 * *d.standard_deviation);
  }
}

int64_t Count(const FigureValue& value) {
  return FigureInteger(value).value_or(0);
}

std::optional<double> Share(int64_t part, int64_t whole) {
  if (whole <= 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

// A step's measurement by its names: the measurements' figures are read one
// such key at a time, each along its own stretch of record_values.
struct MeasuredKey {
  std::string step;
  std::string measurement;
};

// The measurements' figures are read on this many connections at once.
constexpr size_t kMeasurementReaders = 6;

// Every measurement that has a number, in byte order. Found along
// record_values by a seek each, however many values they have: each step
// after the one before, then each of its measurements after the one
// before. (A comparison of the pair would seek by the step alone and then
// read every value of that step.)
std::vector<MeasuredKey> MeasuredKeys(RecordStore& store) {
  const std::string valued = " FROM record_checks c WHERE c.position > 0 AND c.value IS NOT NULL";
  const FigureQuery query{
      "WITH RECURSIVE steps (step) AS (SELECT step FROM (SELECT c.step" + valued +
          " ORDER BY c.step LIMIT 1) first_step UNION ALL SELECT (SELECT c.step" + valued +
          " AND c.step > s.step ORDER BY c.step LIMIT 1) FROM steps s WHERE s.step IS NOT NULL),"
          " keys (step, measurement) AS (SELECT s.step, (SELECT c.measurement" +
          valued +
          " AND c.step = s.step ORDER BY c.measurement LIMIT 1) FROM steps s"
          " WHERE s.step IS NOT NULL UNION ALL SELECT k.step, (SELECT c.measurement" +
          valued +
          " AND c.step = k.step AND c.measurement > k.measurement ORDER BY c.measurement LIMIT 1)"
          " FROM keys k WHERE k.measurement IS NOT NULL)"
          " SELECT step, measurement FROM keys WHERE measurement IS NOT NULL",
      {}};
  std::vector<MeasuredKey> keys;
  for (const FigureRow& row : store.Figures(query)) {
    if (row.size() < 2) continue;
    keys.push_back({FigureText(row[0]), FigureText(row[1])});
  }
  std::sort(keys.begin(), keys.end(), [](const MeasuredKey& a, const MeasuredKey& b) {
    return std::tie(a.step, a.measurement) < std::tie(b.step, b.measurement);
  });
  return keys;
}

// Whether the filter picks some of the runs, not every one.
bool PicksRuns(const YieldFilter& f) {
  return f.since_us || f.until_us || f.station || f.unit || f.target || f.slot;
}

// The conditions on a record_checks row `c` that it is a number of `key`
// (of every measurement without one) in a run the filter picks, each
// beginning " AND ". The records are read only when the filter asks which.
std::string ValuesOf(QueryText& q, const YieldFilter& f, const std::optional<MeasuredKey>& key) {
  const std::string where = Conditions(q, f);
  std::string values;
  if (key) {
    values += " AND c.step = " + q.Parameter(key->step) +
              " AND c.measurement = " + q.Parameter(key->measurement);
  }
  if (!where.empty()) {
    values += " AND c.uuid IN (SELECT r.uuid FROM records r WHERE 1 = 1" + where + ")";
  }
  return values;
}

// What `read` gives of every measurement's values. The runs a filter picks
// lead to their values in one query; without a filter, each measurement's
// values are read along record_values on their own, several at once with
// `beside`.
template <typename Read>
auto ReadMeasurements(RecordStore& store, const YieldFilter& filter, const StoreOpener& beside,
                      Read read)
    -> std::vector<decltype(read(store, std::optional<MeasuredKey>()))> {
  if (PicksRuns(filter)) return {read(store, std::nullopt)};
  std::vector<MeasuredKey> found = MeasuredKeys(store);
  const std::vector<std::optional<MeasuredKey>> keys(std::make_move_iterator(found.begin()),
                                                     std::make_move_iterator(found.end()));
  return ReadEachBeside(store, beside, keys, kMeasurementReaders, read);
}

template <typename Row>
void Append(std::vector<Row>& rows, std::vector<Row>&& more) {
  rows.insert(rows.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
}

template <typename Row>
std::vector<Row> Joined(std::vector<std::vector<Row>>&& parts) {
  std::vector<Row> rows;
  for (std::vector<Row>& part : parts) Append(rows, std::move(part));
  return rows;
}

// By step, measurement, unit and limits in byte order.
void SortDistributions(std::vector<MeasurementDistribution>& distributions) {
  std::sort(distributions.begin(), distributions.end(),
            [](const MeasurementDistribution& a, const MeasurementDistribution& b) {
              return std::tie(a.step, a.measurement, a.unit, a.low, a.high) <
                     std::tie(b.step, b.measurement, b.unit, b.low, b.high);
            });
}

// The distributions of one measurement (or of all): one for each unit and
// limits.
std::vector<MeasurementDistribution> DistributionsOf(RecordStore& store, const YieldFilter& filter,
                                                     const std::optional<MeasuredKey>& key) {
  QueryText q(store.Dialect());
  // The sums are of each value's distance from a point inside the limits,
  // so that a large value with a small spread keeps its digits.
  const std::string shift = ShiftOf("low", "high");
  const std::string values = ValuesOf(q, filter, key);
  const std::string sql = "SELECT step, measurement, unit, low, high, COUNT(*), SUM(value - " +
                          shift + "), SUM((value - " + shift + ") * (value - " + shift +
                          ")), MIN(value), MAX(value)" +
                          " FROM record_checks c WHERE c.position > 0 AND c.value IS NOT NULL" +
                          values + " GROUP BY step, measurement, unit, low, high";
  std::vector<MeasurementDistribution> distributions;
  for (const FigureRow& row : store.Figures(q.Finish(sql))) {
    if (row.size() < 10) continue;
    MeasurementDistribution d;
    d.step = FigureText(row[0]);
    d.measurement = FigureText(row[1]);
    d.unit = FigureText(row[2]);
    d.low = FigureReal(row[3]);
    d.high = FigureReal(row[4]);
    d.count = FigureInteger(row[5]).value_or(0);
    d.min = FigureReal(row[8]);
    d.max = FigureReal(row[9]);
    Summarise(d, FigureReal(row[6]).value_or(0), FigureReal(row[7]).value_or(0));
    distributions.push_back(std::move(d));
  }
  return distributions;
}

// The histograms of one measurement (or of all): one for each unit and
// limits.
std::vector<MeasurementHistogram> HistogramsOf(RecordStore& store, const YieldFilter& filter,
                                               const std::optional<MeasuredKey>& key, int bins) {
  QueryText q(store.Dialect());
  const std::string count = "CAST(" + q.Parameter(int64_t{bins}) + " AS DOUBLE PRECISION)";
  // The bin's number: its distance from the least value in bins, rounded
  // down (a cast to a whole number truncates in SQLite, rounds in
  // PostgreSQL); a value on an edge (5.1 of 4.8 to 5.2 in fourths, 2.9999...
  // in binary) is the upper bin's, as it reads.
  const std::string distance =
      "((value - least_value) * " + count + " / (most_value - least_value) + 1e-9)";
  const std::string bin = q.dialect() == SqlDialect::Sqlite
                              ? "CAST(" + distance + " AS INTEGER)"
                              : "CAST(FLOOR(" + distance + ") AS BIGINT)";
  // Each range first, numbered, then its values read again and counted by
  // the range's number and the bin: a short key to sort by. One
  // measurement's values are read along record_values both times; the
  // values a filter picks are gathered once.
  const std::string sql =
      std::string("WITH picked AS ") + (key ? "NOT MATERIALIZED" : "MATERIALIZED") +
      " (SELECT c.step, c.measurement, c.unit, c.low, c.high, c.value FROM record_checks c"
      " WHERE c.position > 0 AND c.value IS NOT NULL" +
      ValuesOf(q, filter, key) +
      "), ranges AS (SELECT ROW_NUMBER() OVER () AS range_number, step, measurement, unit, low,"
      " high, least_value, most_value FROM (SELECT step, measurement, unit, low, high,"
      " MIN(value) AS least_value, MAX(value) AS most_value FROM picked"
      " GROUP BY step, measurement, unit, low, high) range_values), ranged AS (SELECT"
      " ranges.range_number, p.value, ranges.least_value, ranges.most_value FROM ranges"
      " JOIN picked p ON p.step = ranges.step AND p.measurement = ranges.measurement"
      " AND p.unit = ranges.unit AND p.low IS NOT DISTINCT FROM ranges.low"
      " AND p.high IS NOT DISTINCT FROM ranges.high), counted AS (SELECT range_number,"
      " CASE WHEN most_value > least_value THEN " +
      bin +
      " ELSE 0 END AS bin, COUNT(*) AS values_in_bin FROM ranged GROUP BY range_number, bin)"
      " SELECT ranges.step, ranges.measurement, ranges.unit, ranges.low, ranges.high,"
      " counted.bin, counted.values_in_bin FROM counted"
      " JOIN ranges ON ranges.range_number = counted.range_number";
  std::vector<MeasurementHistogram> histograms;
  for (const FigureRow& row : store.Figures(q.Finish(sql))) {
    if (row.size() < 7) continue;
    MeasurementHistogram key_counts{FigureText(row[0]), FigureText(row[1]), FigureText(row[2]),
                                    FigureReal(row[3]), FigureReal(row[4]), {}};
    auto it =
        std::find_if(histograms.begin(), histograms.end(), [&](const MeasurementHistogram& h) {
          return std::tie(h.step, h.measurement, h.unit, h.low, h.high) ==
                 std::tie(key_counts.step, key_counts.measurement, key_counts.unit, key_counts.low,
                          key_counts.high);
        });
    if (it == histograms.end()) {
      key_counts.counts.assign(static_cast<size_t>(bins), 0);
      histograms.push_back(std::move(key_counts));
      it = histograms.end() - 1;
    }
    // The greatest value is the last bin's.
    const int64_t index = std::clamp<int64_t>(FigureInteger(row[5]).value_or(0), 0, bins - 1);
    it->counts[static_cast<size_t>(index)] += FigureInteger(row[6]).value_or(0);
  }
  return histograms;
}

// A group's sums as the yield query gives them, before its mean is taken:
// what the stretches of units add up to.
struct YieldSums {
  YieldRow row;
  double duration_sum = 0;
  int64_t durations = 0;
};

std::optional<int64_t> Least(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a || !b) return a ? a : b;
  return std::min(*a, *b);
}
std::optional<int64_t> Greatest(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a || !b) return a ? a : b;
  return std::max(*a, *b);
}

// Adds the sums of one part of a group to those of the whole.
void AddYieldSums(YieldSums& whole, const YieldSums& part) {
  YieldRow& y = whole.row;
  const YieldRow& p = part.row;
  y.group = p.group;
  y.units += p.units;
  y.first_runs += p.first_runs;
  y.first_pass += p.first_pass;
  y.second_pass += p.second_pass;
  y.last_pass += p.last_pass;
  y.attempts += p.attempts;
  y.stopped += p.stopped;
  y.interrupted += p.interrupted;
  y.first_started_us = Least(y.first_started_us, p.first_started_us);
  y.last_ended_us = Greatest(y.last_ended_us, p.last_ended_us);
  whole.duration_sum += part.duration_sum;
  whole.durations += part.durations;
}

// Adds each row of YieldQuery to its group in `each`, the sums of the
// groupings the query was given, in their order.
void AddYieldRows(std::vector<std::map<std::string, YieldSums>>& each,
                  const std::vector<FigureRow>& rows) {
  for (const FigureRow& row : rows) {
    if (row.size() < 14) continue;
    const std::optional<int64_t> place = FigureInteger(row[0]);
    if (!place || *place < 0 || *place >= static_cast<int64_t>(each.size())) continue;
    YieldSums part;
    YieldRow& y = part.row;
    y.group = FigureText(row[1]);
    y.units = Count(row[2]);
    y.first_runs = Count(row[3]);
    y.first_pass = Count(row[4]);
    y.second_pass = Count(row[5]);
    y.last_pass = Count(row[6]);
    y.attempts = Count(row[7]);
    y.stopped = Count(row[8]);
    y.interrupted = Count(row[9]);
    y.first_started_us = FigureTime(row[10]);
    y.last_ended_us = FigureTime(row[11]);
    part.duration_sum = FigureReal(row[12]).value_or(0);
    part.durations = Count(row[13]);
    AddYieldSums(each[static_cast<size_t>(*place)][y.group], part);
  }
}

}  // namespace

std::optional<double> YieldRow::FirstPassYield() const {
  return Share(first_pass, first_runs);
}
std::optional<double> YieldRow::SecondPassYield() const {
  return Share(second_pass, first_runs);
}
std::optional<double> YieldRow::LastPassYield() const {
  return Share(last_pass, first_runs);
}
std::optional<double> YieldRow::RetestsPerUnit() const {
  return Share(attempts - first_runs, first_runs);
}
std::optional<double> YieldRow::UnitsPerHour() const {
  if (!first_started_us || !last_ended_us || *last_ended_us <= *first_started_us) {
    return std::nullopt;
  }
  return static_cast<double>(units) * 3'600'000'000.0 /
         static_cast<double>(*last_ended_us - *first_started_us);
}

std::vector<std::vector<YieldRow>> YieldsOfEach(RecordStore& store, const YieldFilter& filter,
                                                const std::vector<YieldGrouping>& groupings,
                                                const StoreOpener& beside) {
  std::vector<std::vector<YieldRow>> each(groupings.size());
  if (groupings.empty()) return each;
  std::vector<std::map<std::string, YieldSums>> sums(groupings.size());
  if (beside) {
    // Every grouping in one pass over each stretch.
    const std::vector<UnitStretch> stretches = Stretches(store, kYieldStretches);
    const auto read = [&filter, &groupings](RecordStore& own, const UnitStretch& stretch) {
      return own.Figures(YieldQuery(own, filter, groupings, stretch));
    };
    for (const std::vector<FigureRow>& rows :
         ReadEachBeside(store, beside, stretches, stretches.size(), read)) {
      AddYieldRows(sums, rows);
    }
  } else {
    AddYieldRows(sums, store.Figures(YieldQuery(store, filter, groupings)));
  }
  // Each grouping's groups in the order of their text.
  for (size_t i = 0; i < each.size(); ++i) {
    for (auto& [group, of_group] : sums[i]) {
      if (of_group.durations > 0) {
        of_group.row.mean_duration_ms =
            of_group.duration_sum / static_cast<double>(of_group.durations);
      }
      each[i].push_back(std::move(of_group.row));
    }
    if (groupings[i] == YieldGrouping::None && each[i].empty()) each[i].emplace_back();
  }
  return each;
}

std::vector<YieldRow> Yields(RecordStore& store, const YieldFilter& filter,
                             YieldGrouping grouping) {
  return YieldsOfEach(store, filter, {grouping}).front();
}

std::vector<FailureCount> FailuresByStep(RecordStore& store, const YieldFilter& filter,
                                         const StoreOpener& beside) {
  return Pareto(store, filter, false, beside);
}

std::vector<FailureCount> FailuresByMeasurement(RecordStore& store, const YieldFilter& filter,
                                                const StoreOpener& beside) {
  return Pareto(store, filter, true, beside);
}

std::vector<FailedAttempt> FailedAttempts(RecordStore& store, const YieldFilter& filter,
                                          const std::string& step, const std::string& measurement,
                                          size_t limit) {
  QueryText q(store.Dialect());
  const std::string failed = FailedRuns(q, filter);
  const std::string sql =
      "WITH " + failed + ", " + Failures(!measurement.empty()) +
      " SELECT DISTINCT uuid, unit, station, " + TimeOut(q.dialect(), "started_utc") +
      ", started_utc FROM failures WHERE step = " + q.Parameter(step) +
      " AND measurement = " + q.Parameter(measurement) + " ORDER BY started_utc, uuid" +
      (limit == SIZE_MAX ? std::string() : " LIMIT " + std::to_string(limit));
  std::vector<FailedAttempt> attempts;
  for (const FigureRow& row : store.Figures(q.Finish(sql))) {
    if (row.size() < 4) continue;
    attempts.push_back({FigureText(row[0]), FigureText(row[1]), FigureText(row[2]),
                        FigureTime(row[3]).value_or(0)});
  }
  return attempts;
}

std::vector<MeasurementDistribution> MeasurementDistributions(RecordStore& store,
                                                              const YieldFilter& filter,
                                                              const StoreOpener& beside) {
  std::vector<MeasurementDistribution> distributions = Joined(ReadMeasurements(
      store, filter, beside, [&filter](RecordStore& own, const std::optional<MeasuredKey>& key) {
        return DistributionsOf(own, filter, key);
      }));
  SortDistributions(distributions);
  return distributions;
}

std::vector<MeasurementHistogram> MeasurementHistograms(RecordStore& store,
                                                        const YieldFilter& filter, int bins,
                                                        const StoreOpener& beside) {
  if (bins <= 0) return {};
  return Joined(
      ReadMeasurements(store, filter, beside,
                       [&filter, bins](RecordStore& own, const std::optional<MeasuredKey>& key) {
                         return HistogramsOf(own, filter, key, bins);
                       }));
}

MeasurementFigures ReadMeasurementFigures(RecordStore& store, const YieldFilter& filter, int bins,
                                          const StoreOpener& beside) {
  MeasurementFigures figures;
  for (MeasurementFigures& part :
       ReadMeasurements(store, filter, beside,
                        [&filter, bins](RecordStore&own, const std::optional<MeasuredKey>&key) {
                          return MeasurementFigures{DistributionsOf(own, filter, key),
                                                    bins > 0 ? HistogramsOf(own, filter, key, bins)
                                                             : std::vector<MeasurementHistogram>()};
                        })) {
    Append(figures.distributions, std::move(part.distributions));
    Append(figures.histograms, std::move(part.histograms));
  }
  SortDistributions(figures.distributions);
  return figures;
}

YieldReport ReadYieldReport(RecordStore& store, const YieldFilter& filter, YieldGrouping grouping,
                            const StoreOpener& beside) {
  auto by_step = ReadBeside(store, beside, [filter, beside](RecordStore& own) {
    return FailuresByStep(own, filter, beside);
  });
  auto by_measurement = ReadBeside(store, beside, [filter, beside](RecordStore& own) {
    return FailuresByMeasurement(own, filter, beside);
  });
  auto measurements = ReadBeside(store, beside, [filter, beside](RecordStore& own) {
    return MeasurementDistributions(own, filter, beside);
  });
  YieldReport report;
  if (grouping == YieldGrouping::None) {
    report.whole = Yields(store, filter, YieldGrouping::None).at(0);
  } else {
    std::vector<std::vector<YieldRow>> each =
        YieldsOfEach(store, filter, {YieldGrouping::None, grouping}, beside);
    report.whole = each[0].at(0);
    report.groups = std::move(each[1]);
  }
  report.failures_by_step = by_step.get();
  report.failures_by_measurement = by_measurement.get();
  report.measurements = measurements.get();
  return report;
}

}  // namespace volmar::records
