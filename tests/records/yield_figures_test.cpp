// The yield figures of a small line's records, each worked out by hand,
// checked exactly on an SQLite file and on a PostgreSQL server the test
// starts.
#include "records/yield_figures.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "records/postgres_store.h"
#include "records/sqlite_store.h"
#include "tests/records/shared_server.h"
#include "tests/records/store_kinds.h"
#include "tests/support/file_contents.h"
#include "tests/support/plan_steps_json.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

using nlohmann::json;
using records::FailureCount;
using records::Record;
using records::RecordOutcome;
using records::YieldGrouping;
using records::YieldRow;

// The first step of every run of plan P: its supply voltage (two limits),
// current (one limit) and an identity that never varies.
json VersionStep(double vcc, const char* result = "passed", json more = json::array()) {
  json measurements = {Measurement("vcc", vcc, true, 4.75, 5.25, "V"),
                       Measurement("current", vcc < 5.05 ? 0.2 : 0.3, true, nullptr, 0.5, "A"),
                       Measurement("id", 3.3, true, 0, 10)};
  for (const json& m : more) measurements.push_back(m);
  return Step("version", result, {Attempt(result, measurements)});
}

constexpr const char* kPlan = "P";

Record PlanRun(const std::string& unit, int minute, RecordOutcome outcome, json steps,
               const std::string& station = "A") {
  Record r = SampleRecord(unit, minute, records::procedure::kPlan, outcome);
  r.station = station;
  r.plan = records::PlanFacts{kPlan, "1", std::string(64, 'c'), steps.dump()};
  return r;
}

Record Single(const std::string& unit, int minute, RecordOutcome outcome,
              const std::string& station = "A") {
  Record r = SampleRecord(unit, minute, records::procedure::kNvramTest, outcome);
  r.station = station;
  return r;
}

const json kNotRun = Step("keys", "not run", json::array(), false);

// The line's morning, every record on 2026-12-16 from 08:01 UTC:
//   U1 P passed; nvram-test passed                 first pass at both
//   U2 P failed (nvram), then passed at B          second pass
//   U3 P at B: failed (keys), failed (nvram, on its second attempt), passed
//   U4 P stopped, then failed (keys)               the stop is no attempt
//   U5 P at B interrupted                          no attempt at all
//   U6 P passed, then failed (version)             latest run failed
//   U7 nvram-test no answer, then passed           second pass
std::vector<Record> Morning() {
  const json nvram_failed =
      Step("nvram", "failed", {Attempt("failed", {Measurement("errors", 3, false, 0, 0)})});
  const json keys_failed =
      Step("keys", "failed", {Attempt("failed", {Measurement("pressed", "1", false)})});
  const json nvram_passed = Step("nvram", "passed", {Attempt("passed", json::array())});
  const json keys_passed = Step("keys", "passed", {Attempt("passed", json::array())});
  const json passed = {VersionStep(5.0), nvram_passed, keys_passed};
  return {
      PlanRun("U1", 1, RecordOutcome::Passed, passed),
      PlanRun("U2", 2, RecordOutcome::Failed, {VersionStep(5.1), nvram_failed, kNotRun}),
      PlanRun("U2", 3, RecordOutcome::Passed, {VersionStep(4.9), nvram_passed, keys_passed}, "B"),
      PlanRun("U3", 4, RecordOutcome::Failed, {VersionStep(5.0), nvram_passed, keys_failed}, "B"),
      // Its nvram step failed on the second of two attempts: the first one's
      // measurements are not counted.
      PlanRun("U3", 5, RecordOutcome::Failed,
              {VersionStep(5.2),
               Step("nvram", "failed",
                    {Attempt("passed", {Measurement("spare", 1, false)}),
                     Attempt("failed", {Measurement("errors", 1, false, 0, 0)})}),
               kNotRun},
              "B"),
      PlanRun("U3", 6, RecordOutcome::Passed, {VersionStep(4.8), nvram_passed, keys_passed}, "B"),
      // Stopped: neither its value 9.9 nor its failures count.
      PlanRun("U4", 7, RecordOutcome::Stopped,
              {VersionStep(9.9, "failed", {Measurement("x", 1, false)}), nvram_failed, kNotRun}),
      PlanRun("U4", 8, RecordOutcome::Failed,
              {VersionStep(5.0), nvram_passed,
               Step("keys", "failed",
                    {Attempt("failed", {Measurement("pressed", "1", false),
                                        Measurement("held", 0, false, 1, 1)})})}),
      PlanRun("U5", 9, RecordOutcome::Interrupted, json::array(), "B"),
      PlanRun("U6", 10, RecordOutcome::Passed, passed),
      PlanRun("U6", 11, RecordOutcome::Failed,
              {VersionStep(5.0, "failed", {Measurement("text", "V3.1", false)}), kNotRun, kNotRun}),
      Single("U7", 12, RecordOutcome::NoAnswer),
      Single("U7", 13, RecordOutcome::Passed),
      Single("U1", 14, RecordOutcome::Passed),
  };
}

int64_t At(int minute) {
  return *records::ParseUtcText("2026-12-16T08:00:00Z") + int64_t{minute} * 60'000'000;
}

// The morning, with U2 programmed before its first attempt, U8's two first
// attempts started in the same microsecond on different stations and
// slots (each grouping picks its own group among them), then passed, and
// last a run without a label.
std::vector<Record> MorningWithTies() {
  std::vector<Record> records = Morning();
  Record image = SampleRecord("U2", 0, records::procedure::kProgram);
  image.file->sha256 = std::string(64, '4');
  records.push_back(image);
  Record at_c = Single("U8", 20, RecordOutcome::Failed, "C");
  at_c.slot = records::SlotFacts{"jig 2", 2};
  Record at_d = Single("U8", 20, RecordOutcome::Failed, "D");
  at_d.slot = records::SlotFacts{"jig 1", 1};
  records.push_back(at_c);
  records.push_back(at_d);
  records.push_back(Single("U8", 21, RecordOutcome::Passed, "D"));
  records.push_back(Single("", 22, RecordOutcome::Failed, "C"));
  return records;
}

class YieldFigures : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    static int count = 0;
    name = "yield" + std::to_string(++count);
    store = GetParam().open(scratch.Path("records.sqlite"), name);
    ASSERT_TRUE(store);
  }
  // Another connection to the same records.
  std::unique_ptr<records::RecordStore> OpenAgain() {
    return GetParam().open(scratch.Path("records.sqlite"), name);
  }
  void PutAll(const std::vector<Record>& records) {
    for (const Record& r : records) store->Put(r);
  }
  ScratchFolder scratch;
  std::string name;
  std::unique_ptr<records::RecordStore> store;
};

// The counts of a row, without its times and durations.
struct Counts {
  std::string group;
  int64_t units, first_runs, first_pass, second_pass, last_pass, attempts, stopped, interrupted;
  bool operator==(const Counts&) const = default;
};
std::vector<Counts> CountsOf(const std::vector<YieldRow>& rows) {
  std::vector<Counts> counts;
  for (const YieldRow& y : rows) {
    counts.push_back({y.group, y.units, y.first_runs, y.first_pass, y.second_pass, y.last_pass,
                      y.attempts, y.stopped, y.interrupted});
  }
  return counts;
}
std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << "{" << c.group << ": units " << c.units << ", first runs " << c.first_runs
             << ", passes " << c.first_pass << "/" << c.second_pass << "/" << c.last_pass
             << ", attempts " << c.attempts << ", stopped " << c.stopped << ", interrupted "
             << c.interrupted << "}";
}

TEST_P(YieldFigures, YieldsCountEachUnitsAttemptsInTimeOrder) {
  PutAll(Morning());
  const std::vector<YieldRow> whole = records::Yields(*store, {}, YieldGrouping::None);
  // Units U1, U2, U3, U4, U6, U7; at a target: U1, U2, U3, U4, U6 at P and
  // U7, U1 at nvram-test. First passes U1 P, U6 P, U1 nvram; by the second
  // also U2 P and U7; at the latest U1 P, U2 P, U3 P, U7, U1 nvram.
  ASSERT_EQ(CountsOf(whole), (std::vector<Counts>{{"", 6, 7, 3, 5, 5, 12, 1, 1}}));
  const YieldRow& y = whole[0];
  EXPECT_DOUBLE_EQ(*y.FirstPassYield(), 3.0 / 7);
  EXPECT_DOUBLE_EQ(*y.SecondPassYield(), 5.0 / 7);
  EXPECT_DOUBLE_EQ(*y.LastPassYield(), 5.0 / 7);
  EXPECT_DOUBLE_EQ(*y.RetestsPerUnit(), 5.0 / 7);
  EXPECT_EQ(y.first_started_us, At(1) + 17);
  EXPECT_EQ(y.last_ended_us, At(14) + 17 + 812'000);
  // Six units from 08:01 to 08:14:00.812.
  EXPECT_DOUBLE_EQ(*y.UnitsPerHour(), 6 * 3600e6 / static_cast<double>(13 * 60'000'000 + 812'000));
  EXPECT_DOUBLE_EQ(*y.mean_duration_ms, 812);

  // A unit belongs to the station of its first attempt: U2's pass at B
  // counts at A, where it was first tried; U4's stop and U5's interruption
  // where they ran.
  EXPECT_EQ(CountsOf(records::Yields(*store, {}, YieldGrouping::Station)),
            (std::vector<Counts>{{"A", 5, 6, 3, 5, 4, 9, 1, 0}, {"B", 1, 1, 0, 0, 1, 3, 0, 1}}));
  EXPECT_EQ(
      CountsOf(records::Yields(*store, {}, YieldGrouping::Target)),
      (std::vector<Counts>{{"P", 5, 5, 2, 3, 3, 9, 1, 1}, {"nvram-test", 2, 2, 1, 2, 2, 3, 0, 0}}));
  // The filter picks the runs first: at B alone, U2's pass there is its
  // first attempt.
  EXPECT_EQ(CountsOf(records::Yields(*store, {.station = "B"}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 2, 2, 1, 1, 2, 4, 0, 1}}));
  EXPECT_EQ(CountsOf(records::Yields(*store, {.since_us = At(10), .until_us = At(13)},
                                     YieldGrouping::None)),
            (std::vector<Counts>{{"", 2, 2, 1, 1, 0, 3, 0, 0}}));
  EXPECT_EQ(CountsOf(records::Yields(*store, {.unit = "U1", .target = "nvram-test"},
                                     YieldGrouping::None)),
            (std::vector<Counts>{{"", 1, 1, 1, 1, 1, 1, 0, 0}}));
}

TEST_P(YieldFigures, DaysAndHoursAreTheLinesOwn) {
  Record late = Single("U1", 0, RecordOutcome::Passed);
  late.started_us = *records::ParseUtcText("2026-12-16T22:30:00Z");
  Record later = Single("U2", 0, RecordOutcome::Failed);
  later.started_us = *records::ParseUtcText("2026-12-16T20:59:59.999999Z");
  PutAll({late, later});
  const auto groups = [&](YieldGrouping grouping, int64_t offset) {
    std::vector<std::string> names;
    for (const YieldRow& y : records::Yields(*store, {.utc_offset_s = offset}, grouping)) {
      names.push_back(y.group + "=" + std::to_string(y.first_pass));
    }
    return names;
  };
  EXPECT_EQ(groups(YieldGrouping::Day, 0), (std::vector<std::string>{"2026-12-16=1"}));
  EXPECT_EQ(groups(YieldGrouping::Day, 3 * 3600),
            (std::vector<std::string>{"2026-12-16=0", "2026-12-17=1"}));
  EXPECT_EQ(groups(YieldGrouping::Hour, 3 * 3600),
            (std::vector<std::string>{"2026-12-16T23=0", "2026-12-17T01=1"}));
  EXPECT_EQ(groups(YieldGrouping::Hour, -3600),
            (std::vector<std::string>{"2026-12-16T19=0", "2026-12-16T21=1"}));
}

TEST_P(YieldFigures, EachSlotHasTheUnitsFirstTriedOnIt) {
  Record on_one = Single("U1", 1, RecordOutcome::Failed);
  on_one.slot = records::SlotFacts{"jig 1", 1};
  Record on_two = Single("U1", 2, RecordOutcome::Passed);
  on_two.slot = records::SlotFacts{"jig 2", 2};
  Record also_two = Single("U2", 3, RecordOutcome::Passed);
  also_two.slot = on_two.slot;
  PutAll({on_one, on_two, also_two, Single("U3", 4, RecordOutcome::Passed)});
  EXPECT_EQ(CountsOf(records::Yields(*store, {}, YieldGrouping::Slot)),
            (std::vector<Counts>{{"", 1, 1, 1, 1, 1, 1, 0, 0},
                                 {"jig 1", 1, 1, 0, 1, 1, 2, 0, 0},
                                 {"jig 2", 1, 1, 1, 1, 1, 1, 0, 0}}));
  EXPECT_EQ(CountsOf(records::Yields(*store, {.slot = "jig 2"}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 2, 2, 2, 2, 2, 2, 0, 0}}));
}

TEST_P(YieldFigures, TheImageIsTheFirmwareLastProgrammedBeforeTheFirstAttempt) {
  Record old_image = SampleRecord("U1", 1, records::procedure::kProgram);
  old_image.file->sha256 = std::string(64, '1');
  Record new_image = SampleRecord("U1", 3, records::procedure::kProgram);
  new_image.file->sha256 = std::string(64, '2');
  Record failed_image = SampleRecord("U2", 1, records::procedure::kProgram, RecordOutcome::Failed);
  failed_image.file->sha256 = std::string(64, '3');
  PutAll({old_image, new_image, failed_image, Single("U1", 2, RecordOutcome::Passed),
          Single("U1", 4, RecordOutcome::Passed), Single("U2", 2, RecordOutcome::Failed),
          Single("", 5, RecordOutcome::Passed)});
  std::vector<std::string> groups;
  for (const YieldRow& y :
       records::Yields(*store, {.target = "nvram-test"}, YieldGrouping::Image)) {
    groups.push_back(y.group + "=" + std::to_string(y.first_runs));
  }
  // U1's first attempt ran on image 1; U2's programming failed, and the run
  // without a label has no programming: both of no image.
  EXPECT_EQ(groups, (std::vector<std::string>{"=2", std::string(64, '1') + "=1"}));
}

// Every row of a grouping, its times and mean duration too.
std::vector<std::string> Described(const std::vector<YieldRow>& rows) {
  std::vector<std::string> described;
  for (const YieldRow& y : rows) {
    std::ostringstream out;
    out << Counts{y.group,     y.units,    y.first_runs, y.first_pass, y.second_pass,
                  y.last_pass, y.attempts, y.stopped,    y.interrupted}
        << " " << y.first_started_us.value_or(-1) << " " << y.last_ended_us.value_or(-1) << " "
        << y.mean_duration_ms.value_or(-1);
    described.push_back(out.str());
  }
  return described;
}

TEST_P(YieldFigures, EveryGroupingInOnePassGivesWhatEachGivesAlone) {
  PutAll(MorningWithTies());
  const std::vector<YieldGrouping> groupings = {
      YieldGrouping::Station, YieldGrouping::None, YieldGrouping::Slot, YieldGrouping::Target,
      YieldGrouping::Image,   YieldGrouping::Day,  YieldGrouping::Hour};
  for (const records::YieldFilter& filter :
       {records::YieldFilter{}, records::YieldFilter{.since_us = At(3), .utc_offset_s = -1800},
        records::YieldFilter{.station = "B"}}) {
    const auto each = records::YieldsOfEach(*store, filter, groupings);
    ASSERT_EQ(each.size(), groupings.size());
    for (size_t i = 0; i < groupings.size(); ++i) {
      EXPECT_EQ(Described(each[i]), Described(records::Yields(*store, filter, groupings[i])))
          << "grouping " << i;
    }
  }
  EXPECT_EQ(Described(records::Yields(*store, {}, YieldGrouping::Station)).size(), 4);
}

TEST_P(YieldFigures, FiguresReadAtOnceOnConnectionsOfTheirOwnAreThoseReadInTurn) {
  PutAll(Morning());
  PutAll({Single("U8", 20, RecordOutcome::Failed, "C"), Single("U8", 21, RecordOutcome::Passed)});
  std::atomic<int> opened = 0;
  const records::StoreOpener beside = [&] {
    ++opened;
    return OpenAgain();
  };
  const std::vector<YieldGrouping> groupings = {YieldGrouping::None, YieldGrouping::Station,
                                                YieldGrouping::Hour, YieldGrouping::Target};
  // Read from the runs, and from the units' kept rows: in six stretches of
  // the units, five on connections opened again, however many groupings.
  for (const records::YieldFilter& picked :
       {records::YieldFilter{.since_us = At(2)}, records::YieldFilter{}}) {
    for (const auto& [read, connections] :
         {std::pair{groupings, 5}, std::pair{std::vector{YieldGrouping::Station}, 5}}) {
      opened = 0;
      const auto at_once = records::YieldsOfEach(*store, picked, read, beside);
      const auto in_turn = records::YieldsOfEach(*store, picked, read);
      ASSERT_EQ(at_once.size(), read.size());
      for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(Described(at_once[i]), Described(in_turn[i])) << "grouping " << i;
      }
      EXPECT_EQ(opened, connections);
    }
  }
  opened = 0;
  const records::YieldFilter filter{.since_us = At(2)};

  const records::YieldReport report =
      records::ReadYieldReport(*store, filter, YieldGrouping::Station, beside);
  const records::YieldReport alone =
      records::ReadYieldReport(*store, filter, YieldGrouping::Station);
  EXPECT_EQ(Described({report.whole}), Described({alone.whole}));
  EXPECT_EQ(Described(report.groups), Described(alone.groups));
  EXPECT_EQ(report.failures_by_step, alone.failures_by_step);
  EXPECT_EQ(report.failures_by_measurement, alone.failures_by_measurement);
  ASSERT_EQ(report.measurements.size(), alone.measurements.size());
  for (size_t i = 0; i < alone.measurements.size(); ++i) {
    EXPECT_EQ(report.measurements[i].count, alone.measurements[i].count);
    EXPECT_EQ(report.measurements[i].mean, alone.measurements[i].mean);
    EXPECT_EQ(report.measurements[i].cpk, alone.measurements[i].cpk);
  }
  // Each Pareto's reader and two more of its three stretches, the yields'
  // five, and the measurements' one reader (a period's are read in one
  // query).
  EXPECT_EQ(opened, 12);

  // Records that cannot be opened again are a failure to read, said.
  const records::StoreOpener none = [] { return std::unique_ptr<records::RecordStore>(); };
  EXPECT_THROW(records::ReadYieldReport(*store, filter, YieldGrouping::Station, none),
               std::runtime_error);
}

// A distribution's every field, to the last bit of its numbers.
std::string Described(const records::MeasurementDistribution& d) {
  std::ostringstream out;
  out.precision(17);
  const auto number = [&out](const std::optional<double>& value) -> std::ostream& {
    return value ? out << *value : out << "-";
  };
  out << d.step << "/" << d.measurement << " (" << d.unit << ") ";
  number(d.low) << "..";
  number(d.high) << " n " << d.count << " mean ";
  number(d.mean) << " s ";
  number(d.standard_deviation) << " ";
  number(d.min) << "..";
  number(d.max) << " cpk ";
  number(d.cpk);
  return out.str();
}

TEST_P(YieldFigures, EachMeasurementReadOnAConnectionOfItsOwnGivesWhatOneConnectionGives) {
  PutAll(Morning());
  // vcc judged by other limits and in another unit: rows of their own
  // within the same measurement; a step whose numbers sort between the
  // others' ("keys", then "loop", then "nvram"), a step with no number, and
  // a measurement named like one of another step.
  const json loop = Step("loop", "passed",
                         {Attempt("passed", {Measurement("bytes", 256, true, 256, 256),
                                             Measurement("vcc", 4.95, true, 4.5, 5.5, "V"),
                                             Measurement("name", "loop", true)})});
  const json quiet = Step("quiet", "passed", {Attempt("passed", {Measurement("id", "x", true)})});
  PutAll({PlanRun("U9", 30, RecordOutcome::Passed,
                  {VersionStep(5.01, "passed",
                               {Measurement("vcc", 5.3, true, 4.5, 5.5, "V"),
                                Measurement("vcc", 5012, true, 4500, 5500, "mV")}),
                   loop, quiet}),
          PlanRun("U10", 31, RecordOutcome::Passed,
                  {VersionStep(4.97, "passed", {Measurement("vcc", 4.7, true, 4.5, 5.5, "V")}),
                   loop})});
  std::atomic<int> opened = 0;
  const records::StoreOpener beside = [&] {
    ++opened;
    return OpenAgain();
  };
  const auto at_once = records::MeasurementDistributions(*store, {}, beside);
  const auto in_turn = records::MeasurementDistributions(*store, {});
  std::vector<std::string> described_at_once, described_in_turn;
  for (const auto& d : at_once) described_at_once.push_back(Described(d));
  for (const auto& d : in_turn) described_in_turn.push_back(Described(d));
  EXPECT_EQ(described_at_once, described_in_turn);
  std::vector<std::string> keys;
  for (const auto& d : in_turn) keys.push_back(d.step + "/" + d.measurement + " " + d.unit);
  EXPECT_EQ(keys, (std::vector<std::string>{"keys/held ", "loop/bytes ", "loop/vcc V",
                                            "nvram/errors ", "version/current A", "version/id ",
                                            "version/vcc V", "version/vcc V", "version/vcc mV"}));
  // Seven measurements, on six connections: the store's own and five more.
  EXPECT_EQ(opened, 5);

  const auto histograms_at_once = records::MeasurementHistograms(*store, {}, 5, beside);
  const auto histograms_in_turn = records::MeasurementHistograms(*store, {}, 5);
  ASSERT_EQ(histograms_at_once.size(), in_turn.size());
  ASSERT_EQ(histograms_in_turn.size(), in_turn.size());
  for (size_t i = 0; i < in_turn.size(); ++i) {
    const auto& h = histograms_at_once[i];
    EXPECT_EQ(std::tie(h.step, h.measurement, h.unit, h.low, h.high),
              std::tie(in_turn[i].step, in_turn[i].measurement, in_turn[i].unit, in_turn[i].low,
                       in_turn[i].high))
        << i;
    EXPECT_EQ(h.counts, histograms_in_turn[i].counts) << i;
    int64_t sum = 0;
    for (const int64_t count : h.counts) sum += count;
    EXPECT_EQ(sum, in_turn[i].count) << i;
  }
  EXPECT_EQ(opened, 10);

  // Both figures of each measurement on the same connection: what each
  // gives alone, on as many connections as one of them.
  const records::MeasurementFigures both = records::ReadMeasurementFigures(*store, {}, 5, beside);
  std::vector<std::string> described_both;
  for (const auto& d : both.distributions) described_both.push_back(Described(d));
  EXPECT_EQ(described_both, described_in_turn);
  ASSERT_EQ(both.histograms.size(), histograms_in_turn.size());
  for (size_t i = 0; i < both.histograms.size(); ++i) {
    EXPECT_EQ(both.histograms[i].counts, histograms_in_turn[i].counts) << i;
  }
  EXPECT_EQ(opened, 15);
  // A connection that cannot be opened fails the figure, said, after the
  // others' parts: none is left out unsaid.
  const records::StoreOpener second_fails = [&]() -> std::unique_ptr<records::RecordStore> {
    if (++opened % 2 == 0) return nullptr;
    return OpenAgain();
  };
  EXPECT_THROW(records::MeasurementDistributions(*store, {}, second_fails), std::runtime_error);
  EXPECT_THROW(records::ReadMeasurementFigures(*store, {}, 5, second_fails), std::runtime_error);
  // vcc judged by 4.5 to 5.5: 4.7 and 5.3, at the ends of its five bins.
  EXPECT_EQ(histograms_in_turn[6].counts, (std::vector<int64_t>{1, 0, 0, 0, 1}));
}

TEST_P(YieldFigures, TheParetosPutTheMostFailuresFirstAndTiesInNameOrder) {
  PutAll(Morning());
  EXPECT_EQ(records::FailuresByStep(*store, {}),
            (std::vector<FailureCount>{{"keys", "", 2, 2},
                                       {"nvram", "", 2, 2},
                                       {"nvram-test", "", 1, 1},
                                       {"version", "", 1, 1}}));
  EXPECT_EQ(records::FailuresByMeasurement(*store, {}),
            (std::vector<FailureCount>{{"keys", "pressed", 2, 2},
                                       {"nvram", "errors", 2, 2},
                                       {"keys", "held", 1, 1},
                                       {"version", "text", 1, 1}}));
  EXPECT_EQ(records::FailuresByStep(*store, {.station = "B"}),
            (std::vector<FailureCount>{{"keys", "", 1, 1}, {"nvram", "", 1, 1}}));

  // What a bar stands for: the failed attempts, oldest first.
  std::vector<std::string> units;
  for (const auto& a : records::FailedAttempts(*store, {}, "nvram")) {
    units.push_back(a.unit + "@" + records::UtcText(a.started_us).substr(11, 5));
  }
  EXPECT_EQ(units, (std::vector<std::string>{"U2@08:02", "U3@08:05"}));
  units.clear();
  for (const auto& a : records::FailedAttempts(*store, {}, "nvram", "", 1)) units.push_back(a.unit);
  EXPECT_EQ(units, (std::vector<std::string>{"U2"}));
  units.clear();
  for (const auto& a : records::FailedAttempts(*store, {}, "keys", "held")) units.push_back(a.unit);
  EXPECT_EQ(units, (std::vector<std::string>{"U4"}));
  units.clear();
  for (const auto& a : records::FailedAttempts(*store, {}, "nvram-test")) units.push_back(a.unit);
  EXPECT_EQ(units, (std::vector<std::string>{"U7"}));
}

TEST_P(YieldFigures, ADistributionHasItsCpkOnlyWithTwoLimitsAndASpread) {
  PutAll(Morning());
  const auto all = records::MeasurementDistributions(*store, {});
  std::vector<std::string> names;
  for (const auto& d : all) names.push_back(d.step + "/" + d.measurement);
  // "errors" and "held" are numbers of failed steps; "pressed" and "text"
  // are texts, and "spare" was of an attempt that was retried.
  ASSERT_EQ(names, (std::vector<std::string>{"keys/held", "nvram/errors", "version/current",
                                             "version/id", "version/vcc"}));
  // vcc: 5.0, 5.1, 4.9, 5.0, 5.2, 4.8, 5.0, 5.0, 5.0 (the stopped run's 9.9
  // left out): mean 5, squares 0.1 over 8, Cpk 0.25 / (3 s).
  const auto& vcc = all[4];
  EXPECT_EQ(vcc.count, 9);
  EXPECT_EQ(vcc.unit, "V");
  EXPECT_NEAR(*vcc.mean, 5.0, 1e-14);
  EXPECT_NEAR(*vcc.standard_deviation, std::sqrt(0.0125), 1e-14);
  EXPECT_DOUBLE_EQ(*vcc.min, 4.8);
  EXPECT_DOUBLE_EQ(*vcc.max, 5.2);
  EXPECT_DOUBLE_EQ(*vcc.low, 4.75);
  EXPECT_DOUBLE_EQ(*vcc.high, 5.25);
  EXPECT_NEAR(*vcc.cpk, 0.25 / (3 * std::sqrt(0.0125)), 1e-12);
  // current: below 0.5 alone (0.2 seven times, 0.3 twice): no Cpk.
  const auto& current = all[2];
  EXPECT_EQ(current.count, 9);
  EXPECT_EQ(current.low, std::nullopt);
  EXPECT_NEAR(*current.mean, (7 * 0.2 + 2 * 0.3) / 9, 1e-15);
  // Seven and two values 0.1 apart: squares 7 * 2 * 0.01 / 9, over 8.
  EXPECT_NEAR(*current.standard_deviation, std::sqrt(0.14 / 72), 1e-15);
  EXPECT_EQ(current.cpk, std::nullopt);
  // id: 3.3 every time: no spread, and no Cpk rather than an infinite one.
  const auto& id = all[3];
  EXPECT_EQ(id.count, 9);
  EXPECT_EQ(id.mean, 3.3);
  EXPECT_EQ(id.standard_deviation, 0.0);
  EXPECT_EQ(id.cpk, std::nullopt);
  // One value: a mean, no spread.
  const auto& held = all[0];
  EXPECT_EQ(held.count, 1);
  EXPECT_EQ(held.mean, 0.0);
  EXPECT_EQ(held.standard_deviation, std::nullopt);
  EXPECT_EQ(held.cpk, std::nullopt);
}

// The histograms' bins from each measurement's least value to its
// greatest, which is the last bin's; values on an edge in the upper bin.
TEST_P(YieldFigures, HistogramsCountEachValueInItsBin) {
  PutAll(Morning());
  const auto counts_of = [](const std::vector<records::MeasurementHistogram>& histograms) {
    std::map<std::string, std::vector<int64_t>> counts;
    for (const auto& h : histograms) counts[h.step + "/" + h.measurement] = h.counts;
    return counts;
  };
  const auto histograms = records::MeasurementHistograms(*store, {}, 4);
  auto counts = counts_of(histograms);
  // vcc 4.8 to 5.2 in tenths: 4.8 | 4.9 | 5.0 five times | 5.1, 5.2.
  EXPECT_EQ(counts["version/vcc"], (std::vector<int64_t>{1, 1, 5, 2}));
  // current 0.2 to 0.3: 0.2 seven times, 0.3 twice at the end.
  EXPECT_EQ(counts["version/current"], (std::vector<int64_t>{7, 0, 0, 2}));
  // id 3.3 every time, and held's one value: the first bin.
  EXPECT_EQ(counts["version/id"], (std::vector<int64_t>{9, 0, 0, 0}));
  EXPECT_EQ(counts["keys/held"], (std::vector<int64_t>{1, 0, 0, 0}));
  EXPECT_EQ(histograms.size(), records::MeasurementDistributions(*store, {}).size());
  const auto vcc = std::find_if(histograms.begin(), histograms.end(),
                                [](const auto& h) { return h.measurement == "vcc"; });
  ASSERT_NE(vcc, histograms.end());
  EXPECT_EQ(vcc->low, 4.75);
  EXPECT_EQ(vcc->high, 5.25);
  EXPECT_EQ(vcc->unit, "V");
  // The filter's runs alone: U1's first, its vcc 5.0.
  counts = counts_of(records::MeasurementHistograms(*store, {.until_us = At(2)}, 4));
  EXPECT_EQ(counts["version/vcc"], (std::vector<int64_t>{1, 0, 0, 0}));
}

TEST_P(YieldFigures, APeriodWithoutRunsHasNoRatios) {
  PutAll(Morning());
  const auto none = records::Yields(*store, {.since_us = At(100)}, YieldGrouping::None);
  ASSERT_EQ(CountsOf(none), (std::vector<Counts>{{"", 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(none[0].FirstPassYield(), std::nullopt);
  EXPECT_EQ(none[0].RetestsPerUnit(), std::nullopt);
  EXPECT_EQ(none[0].UnitsPerHour(), std::nullopt);
  EXPECT_EQ(none[0].mean_duration_ms, std::nullopt);
  EXPECT_TRUE(records::Yields(*store, {.since_us = At(100)}, YieldGrouping::Station).empty());
  EXPECT_TRUE(records::FailuresByStep(*store, {.since_us = At(100)}).empty());
  EXPECT_TRUE(records::MeasurementDistributions(*store, {.since_us = At(100)}).empty());
}

TEST_P(YieldFigures, DamagedStepsAndMissingDurationsCountByTheOutcomeAlone) {
  Record damaged = PlanRun("U1", 1, RecordOutcome::Failed, json::array());
  damaged.plan->steps = "[{\"step\": \"nvram\", \"ran\": tru";
  Record odd = PlanRun("U2", 2, RecordOutcome::Failed, json::array());
  odd.plan->steps = R"([3, {"step": 4, "ran": true, "result": "failed",
      "attempts": [{"measurements": [{"name": "v", "value": "x", "ok": false},
                                     {"name": "w", "value": 1e300, "ok": true},
                                     {"name": "u", "value": 2, "ok": true,
                                      "validator": {"low": "0"}}]}]}, {"ran": "yes"}])";
  Record endless = Single("U3", 3, RecordOutcome::Passed);
  endless.duration_ms.reset();
  endless.ended_us.reset();
  PutAll({damaged, odd, endless});
  EXPECT_EQ(CountsOf(records::Yields(*store, {}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 3, 3, 1, 1, 1, 3, 0, 0}}));
  EXPECT_EQ(records::Yields(*store, {}, YieldGrouping::None)[0].mean_duration_ms, 812);
  // The odd step has a name that is no text: counted under "". A value too
  // large to square is no measurement.
  EXPECT_EQ(records::FailuresByStep(*store, {}), (std::vector<FailureCount>{{"", "", 1, 1}}));
  EXPECT_EQ(records::FailuresByMeasurement(*store, {}),
            (std::vector<FailureCount>{{"", "v", 1, 1}}));
  const auto distributions = records::MeasurementDistributions(*store, {});
  ASSERT_EQ(distributions.size(), 1U);
  EXPECT_EQ(distributions[0].measurement, "u");
  EXPECT_EQ(distributions[0].low, std::nullopt);
  EXPECT_EQ(distributions[0].mean, 2.0);
}

TEST_P(YieldFigures, AFinishedRecordReplacesTheChecksOfItsStart) {
  Record started = AsStarted(PlanRun("U1", 1, RecordOutcome::Failed, json::array()));
  store->Put(started);
  Record ended = PlanRun("U1", 1, RecordOutcome::Failed,
                         {Step("nvram", "failed", {Attempt("failed", json::array())})});
  ended.uuid = started.uuid;
  store->Put(ended);
  store->Put(ended);
  // A started record sent late changes nothing.
  store->Put(started);
  EXPECT_EQ(records::FailuresByStep(*store, {}), (std::vector<FailureCount>{{"nvram", "", 1, 1}}));
}

// Every grouping's rows for `filter`, read from the units the store keeps,
// beside those worked out from the runs: a since before every run picks
// the same runs, and the runs are read.
const std::vector<YieldGrouping> kEveryGrouping = {
    YieldGrouping::None,  YieldGrouping::Station, YieldGrouping::Slot, YieldGrouping::Target,
    YieldGrouping::Image, YieldGrouping::Day,     YieldGrouping::Hour};
void ExpectKeptAsLive(records::RecordStore& store, const records::YieldFilter& filter,
                      const std::string& after) {
  records::YieldFilter live = filter;
  live.since_us = *records::ParseUtcText("2000-01-01T00:00:00Z");
  const auto kept = records::YieldsOfEach(store, filter, kEveryGrouping);
  const auto worked_out = records::YieldsOfEach(store, live, kEveryGrouping);
  ASSERT_EQ(kept.size(), kEveryGrouping.size());
  ASSERT_EQ(worked_out.size(), kEveryGrouping.size());
  for (size_t i = 0; i < kEveryGrouping.size(); ++i) {
    EXPECT_EQ(Described(kept[i]), Described(worked_out[i])) << after << ", grouping " << i;
    EXPECT_EQ(Described(records::Yields(store, filter, kEveryGrouping[i])), Described(kept[i]))
        << after << ", grouping " << i << " alone";
  }
}

TEST_P(YieldFigures, TheUnitsKeptGiveWhatTheRunsGive) {
  ASSERT_TRUE(store->KeepsUnitYields());
  std::vector<Record> records = MorningWithTies();
  const Record unlabelled = records.back();
  // A label with what a list of labels is written with.
  const std::string odd = "U9 \"{a,b}\" \\ NULL";
  records.push_back(Single(odd, 23, RecordOutcome::Failed));
  records.push_back(Single(odd, 24, RecordOutcome::Passed));
  PutAll(records);
  for (const records::YieldFilter& filter :
       {records::YieldFilter{}, records::YieldFilter{.unit = "U2"},
        records::YieldFilter{.target = "P"},
        records::YieldFilter{.unit = "U1", .target = "nvram-test"},
        records::YieldFilter{.utc_offset_s = -1800}, records::YieldFilter{.unit = ""},
        records::YieldFilter{.unit = odd},
        // A run without a label is kept under its UUID, which is no label.
        records::YieldFilter{.unit = unlabelled.uuid}}) {
    ExpectKeptAsLive(*store, filter, "unit " + filter.unit.value_or("-"));
  }
  EXPECT_EQ(CountsOf(records::Yields(*store, {.unit = unlabelled.uuid}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(CountsOf(records::Yields(*store, {.unit = odd}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 1, 1, 0, 1, 1, 2, 0, 0}}));
}

TEST_P(YieldFigures, TheUnitsKeptFollowEveryWrite) {
  auto* file = dynamic_cast<records::SqliteStore*>(store.get());
  const auto put_all = [&](const std::vector<Record>& batch) {
    if (file != nullptr) {
      file->PutAll(batch);
    } else {
      dynamic_cast<records::PostgresStore&>(*store).PutAll(batch);
    }
  };
  const auto expect = [&](const std::string& after) {
    ExpectKeptAsLive(*store, {}, after);
    ExpectKeptAsLive(*store, {.unit = "U1"}, after);
  };
  const json failed_keys = {
      Step("keys", "failed", {Attempt("failed", {Measurement("pressed", "1", false)})})};
  // A run started, then completed: as the station writes it, and as the
  // server gets it.
  const Record first = PlanRun("U1", 1, RecordOutcome::Failed, failed_keys);
  if (file != nullptr) {
    file->Start(AsStarted(first));
    expect("started");
    file->Complete(first);
  } else {
    store->Put(AsStarted(first));
    expect("started");
    store->Put(first);
  }
  expect("completed");
  store->Put(PlanRun("U1", 2, RecordOutcome::Passed, json::array(), "B"));
  expect("retested");
  store->Put(Single("U1", 3, RecordOutcome::Failed));
  store->Put(PlanRun("U1", 4, RecordOutcome::Stopped, json::array()));
  expect("stopped");
  // Written again, and an earlier revision sent late: nothing changes.
  store->Put(first);
  store->Put(AsStarted(first));
  expect("written again");
  // The programming that came before its first attempt arrives after it:
  // every target of the unit was tried on its image.
  Record image = SampleRecord("U1", 0, records::procedure::kProgram);
  image.file->sha256 = std::string(64, '5');
  store->Put(image);
  expect("programmed");
  std::vector<std::string> images;
  for (const YieldRow& y : records::Yields(*store, {.unit = "U1"}, YieldGrouping::Image)) {
    images.push_back(y.group + "=" + std::to_string(y.first_runs));
  }
  EXPECT_EQ(images, (std::vector<std::string>{std::string(64, '5') + "=3"}));
  // A record finished under another label keeps the unit it was started
  // on, and so does that unit's yield.
  const Record started = AsStarted(Single("U3", 5, RecordOutcome::Passed, "C"));
  store->Put(started);
  Record relabelled = Single("U4", 5, RecordOutcome::Passed, "C");
  relabelled.uuid = started.uuid;
  store->Put(relabelled);
  expect("relabelled");
  EXPECT_EQ(CountsOf(records::Yields(*store, {.unit = "U3"}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 1, 1, 1, 1, 1, 1, 0, 0}}));
  // A batch that holds several runs of a unit, as the forwarder sends it.
  put_all({Single("U5", 6, RecordOutcome::Failed), Single("U5", 7, RecordOutcome::Failed, "B"),
           Single("U5", 8, RecordOutcome::Passed), Single("U1", 9, RecordOutcome::Passed),
           Single("", 10, RecordOutcome::Passed)});
  expect("a batch");
  EXPECT_EQ(CountsOf(records::Yields(*store, {}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 4, 6, 3, 5, 6, 10, 1, 0}}));
}

INSTANTIATE_TEST_SUITE_P(, YieldFigures, BothStores(), StoreKindName);

}  // namespace
}  // namespace volmar::testing

namespace volmar::testing {
namespace {

const std::vector<FailureCount> kMorningSteps = {
    {"keys", "", 2, 2}, {"nvram", "", 2, 2}, {"nvram-test", "", 1, 1}, {"version", "", 1, 1}};

void Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A file of the schema before the checks were kept: today's file without
// their table and what came after it.
TEST(YieldFiguresOfOlderFiles, AreReadFromTheRecordsAndTheFileUpgradedForWriting) {
  ScratchFolder scratch;
  const std::string path = scratch.Path("records.sqlite");
  {
    records::SqliteStore store(path);
    for (const Record& r : Morning()) store.Put(r);
  }
  Sql(path,
      "DROP TABLE record_checks; DROP INDEX records_for_yield; DROP TABLE unit_yields;"
      " DROP INDEX records_by_outcome; PRAGMA user_version = 4; PRAGMA wal_checkpoint(TRUNCATE);");
  const std::string before = FileBytes(path);
  {
    records::SqliteStore reading(path, records::SqliteStore::Access::Read);
    EXPECT_EQ(records::FailuresByStep(reading, {}), kMorningSteps);
  }
  EXPECT_EQ(FileBytes(path), before);
  records::SqliteStore writing(path);
  EXPECT_EQ(records::FailuresByStep(writing, {}), kMorningSteps);
  EXPECT_EQ(records::MeasurementDistributions(writing, {}).size(), 5U);
}

TEST(YieldFiguresOfOlderServers, AreReadOnceTheServerIsUpgraded) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("yield_schema4");
  {
    records::PostgresStore store(url);
    for (const Record& r : Morning()) store.Put(r);
  }
  ASSERT_EQ(SharedServer().Query("yield_schema4",
                                 "DROP TABLE record_checks; DROP INDEX records_for_yield;"
                                 " DROP TABLE unit_yields; DROP INDEX records_by_outcome;"
                                 " UPDATE schema_version SET version = 4;"
                                 " SELECT 'older'"),
            "older");
  records::PostgresStore store(url);
  EXPECT_EQ(records::FailuresByStep(store, {}), kMorningSteps);
  EXPECT_EQ(records::MeasurementDistributions(store, {}).size(), 5U);
}

// A server of schema 4 with more plan runs than are read at once: each
// one's checks are made on upgrade, and the unit's yield of them all.
TEST(YieldFiguresOfOlderServers, HaveTheChecksOfEveryPlanRunOnceUpgraded) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("yield_many4");
  {
    records::PostgresStore store(url);
    store.Put(PlanRun("U1", 1, RecordOutcome::Passed, {VersionStep(5.0)}));
  }
  ASSERT_EQ(SharedServer().Query("yield_many4",
                                 "DROP TABLE record_checks; DROP INDEX records_for_yield;"
                                 " DROP TABLE unit_yields; DROP INDEX records_by_outcome;"
                                 " UPDATE schema_version SET version = 4;"
                                 " CREATE TEMP TABLE copies AS SELECT r.* FROM records r,"
                                 " generate_series(1, 12000) AS i;"
                                 " UPDATE copies SET uuid = gen_random_uuid()::text;"
                                 " INSERT INTO records SELECT * FROM copies; SELECT 'older'"),
            "older");
  records::PostgresStore store(url);
  // A step and its three measurements each.
  EXPECT_EQ(SharedServer().Query("yield_many4", "SELECT count(*) FROM record_checks"),
            std::to_string(4 * 12001));
  EXPECT_EQ(CountsOf(records::Yields(store, {}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 1, 1, 1, 1, 1, 12001, 0, 0}}));
}

// Two stations' records of one unit at once, each on its own connection:
// every run is in the unit's kept yield, and its row is there once.
TEST(UnitsKeptOnAServer, TakeEveryRunOfTwoStationsWritingOneUnitAtOnce) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string name = "yield_at_once";
  const std::string url = SharedServer().Url(name);
  records::PostgresStore reading(url);
  const auto expect_unit = [&](const std::string& attempts, const std::string& after) {
    EXPECT_EQ(SharedServer().Query(name,
                                   "SELECT count(*) || ' ' || sum(attempts) FROM unit_yields"
                                   " WHERE unit_key = 'U'"),
              "1 " + attempts)
        << after;
    ExpectKeptAsLive(reading, {}, after);
  };
  constexpr int kRuns = 30;
  const auto write_one = [&url](const std::string& station, int minute) {
    records::PostgresStore store(url);
    store.Put(Single("U", minute, RecordOutcome::Failed, station));
  };
  const auto write = [&url](const std::string& station, int first) {
    records::PostgresStore store(url);
    for (int i = 0; i < kRuns; ++i) {
      const RecordOutcome outcome = i % 3 == 0 ? RecordOutcome::Passed : RecordOutcome::Failed;
      if (i % 2 == 0) {
        store.Put(Single("U", first + i, outcome, station));
      } else {
        store.PutAll({Single("U", first + i, outcome, station),
                      Single("V" + station, first + i, outcome, station)});
      }
    }
  };
  {
    std::thread a(write, "A", 0);
    std::thread b(write, "B", 1000);
    a.join();
    b.join();
  }
  expect_unit(std::to_string(2 * kRuns), "both stations' runs");

  // The two writes made to meet: the unit's row is held by another
  // transaction until both wait, then let go.
  PGconn* holder = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
  PQclear(PQexec(holder, "BEGIN"));
  PQclear(PQexec(holder, "SELECT * FROM unit_yields WHERE unit_key = 'U' FOR UPDATE"));
  std::thread a(write_one, "A", 2000);
  std::thread b(write_one, "B", 3000);
  int waiting = 0;
  for (int i = 0; i < 1000 && waiting < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    waiting = std::stoi(SharedServer().Query(
        name,
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
        " AND wait_event_type = 'Lock'"));
  }
  EXPECT_EQ(waiting, 2);
  PQclear(PQexec(holder, "COMMIT"));
  PQfinish(holder);
  a.join();
  b.join();
  expect_unit(std::to_string(2 * kRuns + 2), "two runs at once");
}

// A batch of more units than the server has locks for at once, as a
// station's forwarder sends it after a day off the network.
TEST(UnitsKeptOnAServer, TakeABatchOfThousandsOfUnits) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("yield_many_units");
  records::PostgresStore store(url);
  std::vector<Record> batch;
  for (int i = 0; i < 20000; ++i) {
    // Appended rather than summed: GCC 12 warns falsely of an overlap in a
    // literal plus a string in Release.
    std::string unit = "M";
    unit += std::to_string(i);
    batch.push_back(Single(unit, i % 600, RecordOutcome::Passed));
  }
  store.PutAll(batch);
  EXPECT_EQ(CountsOf(records::Yields(store, {}, YieldGrouping::None)),
            (std::vector<Counts>{{"", 20000, 20000, 20000, 20000, 20000, 20000, 0, 0}}));
  ExpectKeptAsLive(store, {}, "a large batch");
}

// A file and a server database of schema 5, as the program before the
// units were kept left them: U1 programmed, failed once then passed at
// another station and slot; U2 stopped once, then passed; a run without a
// label failed; U3's plan failed, then its retest was interrupted.
const std::vector<Counts> kSchema5Whole = {{"", 4, 5, 2, 3, 3, 6, 1, 1}};

TEST(UnitsKeptInOlderFiles, AreWorkedOutOnUpgradeAndAnOlderFileReadAsItStands) {
  ScratchFolder scratch;
  const std::string path = scratch.Path("records.sqlite");
  Sql(path, FileBytes(VOLMAR_SCHEMA5_FILE).c_str());
  Sql(path, "PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string before = FileBytes(path);
  std::vector<std::vector<std::string>> read_as_it_stands;
  {
    records::SqliteStore reading(path, records::SqliteStore::Access::Read);
    EXPECT_FALSE(reading.KeepsUnitYields());
    EXPECT_EQ(CountsOf(records::Yields(reading, {}, YieldGrouping::None)), kSchema5Whole);
    for (const auto& rows : records::YieldsOfEach(reading, {}, kEveryGrouping)) {
      read_as_it_stands.push_back(Described(rows));
    }
  }
  EXPECT_EQ(FileBytes(path), before);
  records::SqliteStore writing(path);
  EXPECT_TRUE(writing.KeepsUnitYields());
  ExpectKeptAsLive(writing, {}, "upgraded");
  std::vector<std::vector<std::string>> kept;
  for (const auto& rows : records::YieldsOfEach(writing, {}, kEveryGrouping)) {
    kept.push_back(Described(rows));
  }
  EXPECT_EQ(kept, read_as_it_stands);
  EXPECT_EQ(CountsOf(records::Yields(writing, {}, YieldGrouping::Slot)),
            (std::vector<Counts>{{"", 2, 2, 1, 1, 1, 2, 0, 0},
                                 {"jig 1", 2, 2, 1, 2, 2, 3, 1, 0},
                                 {"jig 2", 1, 1, 0, 0, 0, 1, 0, 1}}));
}

TEST(UnitsKeptOnOlderServers, AreWorkedOutOnUpgrade) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("yield_schema5");
  ASSERT_EQ(
      SharedServer().Query("yield_schema5", FileBytes(VOLMAR_SCHEMA5_SERVER) + "SELECT 'made'"),
      "made");
  records::PostgresStore store(url);
  EXPECT_EQ(SharedServer().Query("yield_schema5", "SELECT max(version) FROM schema_version"), "6");
  EXPECT_EQ(SharedServer().Query("yield_schema5", "SELECT count(*) FROM unit_yields"), "5");
  EXPECT_EQ(CountsOf(records::Yields(store, {}, YieldGrouping::None)), kSchema5Whole);
  ExpectKeptAsLive(store, {}, "upgraded");
}

// An upgrade works over every record the server holds: on a large server it
// takes longer than an everyday statement may, and must still end.
TEST(UnitsKeptOnOlderServers, AreWorkedOutByAnUpgradeThatOutlastsAStatementsLimit) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("yield_schema5_slow");
  ASSERT_EQ(SharedServer().Query("yield_schema5_slow",
                                 FileBytes(VOLMAR_SCHEMA5_SERVER) + "SELECT 'made'"),
            "made");
  // Another session holds the records for longer than a statement may take.
  std::thread holder([] {
    SharedServer().Query("yield_schema5_slow",
                         "BEGIN; LOCK TABLE records IN EXCLUSIVE MODE; SELECT pg_sleep(0.8);"
                         " COMMIT; SELECT 'held'");
  });
  const std::string held =
      "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation"
      " WHERE c.relname = 'records' AND l.mode = 'ExclusiveLock'";
  for (int i = 0; i < 200 && SharedServer().Query("yield_schema5_slow", held) != "1"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::unique_ptr<records::PostgresStore> store;
  EXPECT_NO_THROW(store = std::make_unique<records::PostgresStore>(
                      url, records::ServerLimits{.statement = std::chrono::milliseconds(200)}));
  holder.join();
  EXPECT_EQ(SharedServer().Query("yield_schema5_slow", "SELECT max(version) FROM schema_version"),
            "6");
  ASSERT_TRUE(store);
  EXPECT_EQ(CountsOf(records::Yields(*store, {}, YieldGrouping::None)), kSchema5Whole);
}

}  // namespace
}  // namespace volmar::testing
