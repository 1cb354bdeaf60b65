// What the records say of a line's yield, each figure one query that the
// store runs (the station's file or the line's server), never a walk over
// the records in memory.
//
// The words, once:
// - a run's *target* is its plan's name, or the procedure's name for a
//   single procedure; a *unit* is a unit label (a run without a label is a
//   unit of its own);
// - an *attempt* is a run that ended with a verdict: stopped and interrupted
//   runs are neither passes nor attempts, and are counted apart;
// - the filter picks the runs; within them, each unit's attempts at a target
//   are numbered in time order (by start; two started in the same
//   microsecond are taken failure first). A unit at a target
//   belongs to the group of its first attempt there, so that the groups
//   share the units out and add up to the whole;
// - first-pass yield: of the units whose first attempt lies in the runs, the
//   share whose first attempt passed; second-pass: passed by their second
//   attempt at the latest; last-pass: whose latest attempt passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/read_beside.h"
#include "records/record_store.h"

namespace volmar::records {

// Which runs the figures are of; every field left empty matches all.
struct YieldFilter {
  std::optional<int64_t> since_us;  // started at or after (UTC microseconds)
  std::optional<int64_t> until_us;  // started before
  std::optional<std::string> station;
  std::optional<std::string> unit;
  std::optional<std::string> target;  // a plan's name, or a single procedure's
  std::optional<std::string> slot;
  // Days and hours are those of this offset from UTC (seconds east), so
  // that a day is the line's own.
  int64_t utc_offset_s = 0;
};

// How the yield is shared out.
enum class YieldGrouping : uint8_t {
  None,     // one row for the whole, its group ""
  Station,  // the station's name
  Slot,     // the slot's name ("" for a run on no slot)
  Target,   // the plan's name, or the procedure's
  Image,    // the SHA-256 of the firmware the unit was last programmed with
            // before its first attempt ("" when never programmed here)
  Day,      // "2027-01-02", at the filter's offset
  Hour,     // "2027-01-02T14", at the filter's offset
};

// One group's yield. Every ratio is none where its base is zero.
struct YieldRow {
  std::string group;
  int64_t units = 0;        // distinct unit labels with an attempt
  int64_t first_runs = 0;   // units at a target: the yields' base
  int64_t first_pass = 0;   // ... whose first attempt passed
  int64_t second_pass = 0;  // ... passed by their second attempt
  int64_t last_pass = 0;    // ... whose latest attempt passed
  int64_t attempts = 0;
  int64_t stopped = 0;      // runs stopped by the operator, in the group by their own start
  int64_t interrupted = 0;  // runs that never ended
  std::optional<int64_t> first_started_us;  // the earliest attempt's start
  std::optional<int64_t> last_ended_us;     // the latest attempt's end
  std::optional<double> mean_duration_ms;   // of the attempts that have one

  std::optional<double> FirstPassYield() const;
  std::optional<double> SecondPassYield() const;
  std::optional<double> LastPassYield() const;
  // Attempts beyond the first, per unit at a target.
  std::optional<double> RetestsPerUnit() const;
  // Units over the hours from the first attempt's start to the last one's
  // end; none when that span is empty.
  std::optional<double> UnitsPerHour() const;
};

// The yield of the runs `filter` picks, one row per group in the order of
// the group's text (byte order); for YieldGrouping::None exactly one row.
std::vector<YieldRow> Yields(RecordStore& store, const YieldFilter& filter, YieldGrouping grouping);
// The same for each of `groupings`, in its order: what Yields gives for
// each. In one pass over the runs, at the cost of little more than one; with
// `beside`, in stretches of units at once, each on a connection of its own.
std::vector<std::vector<YieldRow>> YieldsOfEach(RecordStore& store, const YieldFilter& filter,
                                                const std::vector<YieldGrouping>& groupings,
                                                const StoreOpener& beside = {});

// A failure Pareto's bar: a step (a plan's step by its name, or a single
// procedure's run as the step of its procedure's name), or a measurement of
// a step's last attempt. Failures are counted in attempts.
struct FailureCount {
  std::string step;
  std::string measurement;  // empty in the Pareto by step
  int64_t failures = 0;     // attempts in which it failed
  int64_t units = 0;        // distinct units it failed on
  bool operator==(const FailureCount&) const = default;
};

// Most failures first; ties by step, then measurement, in byte order. With
// `beside`, read in stretches of units at once, each on a connection of its
// own.
std::vector<FailureCount> FailuresByStep(RecordStore& store, const YieldFilter& filter,
                                         const StoreOpener& beside = {});
std::vector<FailureCount> FailuresByMeasurement(RecordStore& store, const YieldFilter& filter,
                                                const StoreOpener& beside = {});

// An attempt in which `step` (and, when given, its `measurement`) failed:
// what a Pareto bar stands for. Oldest first, and at most `limit` of them:
// a bar of a long history stands for tens of thousands.
struct FailedAttempt {
  std::string uuid;
  std::string unit;
  std::string station;
  int64_t started_us = 0;
};
std::vector<FailedAttempt> FailedAttempts(RecordStore& store, const YieldFilter& filter,
                                          const std::string& step,
                                          const std::string& measurement = "",
                                          size_t limit = SIZE_MAX);

// The numeric values of one measurement of a step, from the step's last
// attempt in each attempt of the run, with the limits it was judged by (a
// change of limits gives a row of its own).
struct MeasurementDistribution {
  std::string step;
  std::string measurement;
  std::string unit;  // the measured unit ("V", "ms"); may be empty
  std::optional<double> low;
  std::optional<double> high;
  int64_t count = 0;
  std::optional<double> mean;
  std::optional<double> standard_deviation;  // sample (n - 1); none below two values
  std::optional<double> min;
  std::optional<double> max;
  // min(high - mean, mean - low) / (3 s): none without both limits, or where
  // s is none or zero.
  std::optional<double> cpk;
};

// Every numeric measurement's distribution, by step, measurement, unit and
// limits in byte order. With `beside`, several measurements at once, each
// on a connection of its own.
std::vector<MeasurementDistribution> MeasurementDistributions(RecordStore& store,
                                                              const YieldFilter& filter,
                                                              const StoreOpener& beside = {});

// A measurement's values counted in `bins` equal bins from its least value
// to its greatest (which falls in the last), for each distribution of
// MeasurementDistributions by the same key; values all alike fall in the
// first. What a histogram of the measurement draws.
struct MeasurementHistogram {
  std::string step;
  std::string measurement;
  std::string unit;
  std::optional<double> low;
  std::optional<double> high;
  std::vector<int64_t> counts;  // `bins` of them
};
// With `beside`, as for the distributions.
std::vector<MeasurementHistogram> MeasurementHistograms(RecordStore& store,
                                                        const YieldFilter& filter, int bins,
                                                        const StoreOpener& beside = {});

// Both of the above: each measurement's distributions and then its
// histograms read on the same connection, so that a report drawing both
// takes no more connections than one of them.
struct MeasurementFigures {
  std::vector<MeasurementDistribution> distributions;
  std::vector<MeasurementHistogram> histograms;
};
MeasurementFigures ReadMeasurementFigures(RecordStore& store, const YieldFilter& filter, int bins,
                                          const StoreOpener& beside = {});

// Every figure of a period, as `volmar50-cli yield` prints it and a report
// draws it: the whole, its groups (none for YieldGrouping::None), both
// Paretos and every measurement's distribution.
struct YieldReport {
  YieldRow whole;
  std::vector<YieldRow> groups;
  std::vector<FailureCount> failures_by_step;
  std::vector<FailureCount> failures_by_measurement;
  std::vector<MeasurementDistribution> measurements;
};
// With `beside`, the figures are read at once, each on a connection of its
// own.
YieldReport ReadYieldReport(RecordStore& store, const YieldFilter& filter, YieldGrouping grouping,
                            const StoreOpener& beside = {});

}  // namespace volmar::records
