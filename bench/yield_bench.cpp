// What the yield figures cost on a million records of plan runs with their
// steps and measurements: each figure's query on the station's SQLite file
// and on a PostgreSQL server started here, the yield page's figures read at
// once as the Yield tab and `yield --html` read them, and `volmar50-cli
// yield` whole.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/figure_rows.h"
#include "records/postgres_store.h"
#include "records/report_page.h"
#include "records/sqlite_store.h"
#include "records/yield_figures.h"
#include "records/yield_page.h"
#include "tests/support/plan_steps_json.h"
#include "tests/support/postgres_server.h"
#include "tests/support/scratch_folder.h"

// Makes a repeatable history of records, fills a store with it, and times queries on that store,
// printing a row for each measurement. LineHistory makes the records and Fill writes them in
// batches. MeasureFigures then runs the entries from Figures on the open store; those that read at
// once also get an opener for further connections. MeasureCli times the command line as a child
// process, which inherits the environment set in main through environ. MeasureUpgrades comes last
// for a store, because it takes the schema back and opens the store anew. The count, the start
// time and the name filter are shared by the stores.
extern char** environ;

namespace volmar {
namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;
using bench::Row;
using nlohmann::json;
using records::Record;
using records::RecordOutcome;
using records::YieldGrouping;
using testing::Measurement;

// A million, or as many as the second argument says (a quick look).
int records_wanted = 1'000'000;
// LineHistory starts its clock here and Figures derives a filter from it, so moving it moves both.
// The one-day filter has a date of its own and must stay inside the history.
constexpr const char* kStart = "2026-11-01T06:00:00Z";
// All the figures, or those whose name holds this text (and then no CLI).
std::string figures_wanted;

// A line's two months: units programmed now and then, then tested by the
// plan until they pass or three attempts failed; some runs stopped or cut.
class LineHistory {
 public:
  // The next `count` records, in time order.
  std::vector<Record> Next(size_t count) {
    std::vector<Record> records;
    // A pass adds a plan run and sometimes a program record before it, so the result can be one
    // longer than `count`: at count - 1 records, a pass that adds two ends at count + 1.
    while (records.size() < count) {
      // attempt_ counts the current unit's ended runs, and 0 means that a new unit is due. Unit,
      // station and slot are drawn before Base is called, since Base copies them into the record.
      // A unit therefore keeps its station and slot through its retries.
      if (attempt_ == 0) {
        ++unit_;
        station_ = static_cast<int>(random_() % 4);
        slot_ = static_cast<int>(random_() % 6);
        if (Chance(0.3)) {
          Record program = Base(records::procedure::kProgram);
          program.file = records::SentFile{"/srv/firmware/v3.qtn", 65536,
                                           std::string(64, "abc"[random_() % 3]), 65664};
          records.push_back(std::move(program));
        }
      }
      Record run = PlanRun();
      // A stopped or interrupted run uses up no attempt. After one failure attempt_ stays 1 and
      // the same unit runs again; if it was the unit's first run, attempt_ stays 0 and the next
      // pass takes a new unit. A run with no answer counts as ended, like a failed one.
      const bool ended =
          run.outcome != RecordOutcome::Stopped && run.outcome != RecordOutcome::Interrupted;
      if (ended) ++attempt_;
      // A pass at any attempt, or the third ended run, closes the unit: three failures take
      // attempt_ from 0 to 3 and back to 0.
      if (run.outcome == RecordOutcome::Passed || attempt_ >= 3) attempt_ = 0;
      records.push_back(std::move(run));
    }
    return records;
  }

 private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  double Normal(double mean, double sd) {
    return std::normal_distribution<double>(mean, sd)(random_);
  }

  // Fills in what program and plan records share, with Passed as the outcome until the caller
  // changes it. Each call moves now_us_ forward, so records must be made in the order they are
  // returned to stay in time order.
  Record Base(const char* procedure) {
    Record r;
    r.uuid = records::NewUuid();
    char unit[32];
    std::snprintf(unit, sizeof unit, "VT-%07d", unit_);
    r.unit = unit;
    r.address = 1;
    r.version = "QTN VOLMAR TERMINAL V3.12 2026";
    r.procedure = procedure;
    r.outcome = RecordOutcome::Passed;
    // Five seconds apart on average: a million records in two months.
    now_us_ += 2'000'000 + static_cast<int64_t>(random_() % 6'000'000);
    r.started_us = now_us_;
    // 30 to just under 60 seconds, far more than the gap between starts, so runs overlap as they
    // do on a line with several slots. The end is worked out from the duration, milliseconds times
    // 1000 giving microseconds, so the two agree.
    r.duration_ms = 30'000 + static_cast<int64_t>(random_() % 30'000);
    r.ended_us = r.started_us + *r.duration_ms * 1000;
    r.station = "line1-st" + std::to_string(station_ + 1);
    r.slot =
        records::SlotFacts{"jig " + std::to_string(slot_ + 1), static_cast<uint32_t>(slot_ + 1)};
    r.login = "tester";
    r.program_version = "10.0";
    r.port_device = "/dev/ttyUSB0";
    r.port_adapter = "ftdi_sio 0403:6001";
    r.baud = 57600;
    return r;
  }

  // The plan's five steps, the one that fails (if any) and those after it
  // not run.
  Record PlanRun() {
    // Draws how the run went first, then writes the steps to match it, so that the outcome and the
    // steps' results agree.
    Record r = Base(records::procedure::kPlan);
    // One run in a hundred is cut off: it has neither end nor duration, and its list of steps is
    // empty. Returning here leaves the remaining draws untouched.
    if (Chance(0.01)) {
      r.outcome = RecordOutcome::Interrupted;
      r.ended_us.reset();
      r.duration_ms.reset();
      r.plan = records::PlanFacts{"final", "7", std::string(64, 'e'), "[]"};
      return r;
    }
    const bool stopped = Chance(0.02);
    // -1 means that no step fails. A stopped run gets a failing step too, so it ends partway
    // through the plan like a failed one. Of the runs not interrupted, 2% are stopped and 20% of
    // the rest fail: 0.02 + 0.98 * 0.2, about 21.6%.
    int failing = -1;
    if (stopped || Chance(0.2)) {
      const double pick = std::uniform_real_distribution<double>(0, 1)(random_);
      // The shares are 10% version, 40% nvram, 25% flash, 20% keypad and 5% loop. For instance, a
      // pick of 0.6 gives 2, flash. nvram has the largest share, which is why Figures asks for its
      // failed attempts as the top step; change the shares and that name may have to change.
      failing = pick < 0.1 ? 0 : pick < 0.5 ? 1 : pick < 0.75 ? 2 : pick < 0.95 ? 3 : 4;
    }
    static constexpr const char* kSteps[] = {"version", "nvram", "flash", "keypad", "loop"};
    json steps = json::array();
    for (int i = 0; i < 5; ++i) {
      // With failing at 1, steps 0 and 1 ran and 2 to 4 did not. `ok` is still true for those
      // later steps, so `ran` has to be looked at before it.
      const bool ran = failing < 0 || i <= failing;
      const bool ok = i != failing;
      // Measurements are made for steps that did not run as well, but go into the record only
      // inside an attempt, and such steps have none.
      json measurements = json::array();
      switch (i) {
        case 0:
          // The verdict comes from the failing step chosen above, while the value is drawn
          // independently of it.
          measurements = {Measurement("vcc", Normal(5.0, 0.05), ok, 4.75, 5.25, "V"),
                          Measurement("current", Normal(0.2, 0.02), true, nullptr, 0.5, "A"),
                          Measurement("firmware", "V3.12", true, nullptr, nullptr, "")};
          break;
        case 1:
          measurements = {Measurement("errors", ok ? 0 : 1 + random_() % 4, ok, 0, 0, "")};
          break;
        case 2:
          measurements = {Measurement("errors", ok ? 0 : 1, ok, 0, 0, ""),
                          Measurement("write_ms", Normal(300, 20), true, nullptr, 500, "ms")};
          break;
        case 3:
          measurements = {Measurement("keys", ok ? "16" : "15", ok, nullptr, nullptr, "")};
          break;
        default:
          measurements = {Measurement("bytes", ok ? 256 : 255, ok, 256, 256, "")};
          break;
      }
      // `ran` is tested first: a step after the failing one has `ok` true and would otherwise read
      // as passed.
      const char* result = !ran ? "not run" : ok ? "passed" : "failed";
      steps.push_back({{"step", kSteps[i]},
                       {"index", i + 1},
                       {"kind", kSteps[i]},
                       {"ran", ran},
                       {"result", result},
                       {"ms", 5000},
                       {"attempts", ran ? json::array({{{"attempt", 1},
                                                        {"result", result},
                                                        {"message", ""},
                                                        {"ms", 5000},
                                                        {"measurements", measurements}}})
                                        : json::array()}});
    }
    // The order matters: a stopped run also has a failing step, so it must be recognised before
    // the failures. The 5% that become NoAnswer are drawn from the remaining failures only, and
    // their steps look the same as those of a failed run.
    r.outcome = stopped        ? RecordOutcome::Stopped
                : failing < 0  ? RecordOutcome::Passed
                : Chance(0.05) ? RecordOutcome::NoAnswer
                               : RecordOutcome::Failed;
    r.plan = records::PlanFacts{"final", "7", std::string(64, 'e'), steps.dump()};
    return r;
  }

  // The fixed seed gives every LineHistory the same draws, so both stores are measured on the same
  // units, times and results. Adding, removing or reordering a draw changes everything after it,
  // and figures from before and after are then on different data.
  std::mt19937_64 random_{20270102};
  int64_t now_us_ = *records::ParseUtcText(kStart);
  int unit_ = 0;
  int attempt_ = 0;
  int station_ = 0;
  int slot_ = 0;
};

// Returns the seconds taken, which include making the records as well as storing them. One history
// serves every batch, so units and times carry on across batches. The last batch takes what is
// left: 45,000 wanted gives batches of 20,000, 20,000 and 5,000.
template <typename Store>
double Fill(Store& store) {
  const auto start = Clock::now();
  LineHistory history;
  for (int done = 0; done < records_wanted; done += 20'000) {
    store.PutAll(history.Next(static_cast<size_t>(std::min(20'000, records_wanted - done))));
  }
  return MsSince(start) / 1000;
}

// The name is both what is printed and what the command line's filter searches.
struct Figure {
  const char* name;
  std::function<size_t(records::RecordStore&)> run;  // the rows it gave
};

// The page's texts: what they say costs nothing beside the figures.
records::YieldPageTexts PageTexts() {
  records::YieldPageTexts texts;
  texts.period = [](const std::string& period, bool) { return period; };
  return texts;
}

// The entries run after this function has returned, so their lambdas hold the filters and the
// opener by value. Those given `beside` may open further stores through it; the others work on the
// one store they are passed.
std::vector<Figure> Figures(const records::StoreOpener& beside) {
  const auto yields = [](YieldGrouping grouping, records::YieldFilter filter = {}) {
    return [grouping, filter](records::RecordStore& store) {
      return records::Yields(store, filter, grouping).size();
    };
  };
  // This midnight is 29.75 days after kStart. At five seconds a record, the history reaches it
  // after about 514,000 records; with far fewer, the one-day figures find no runs. The day's
  // length is 86,400 seconds in microseconds, and holds some 17,280 records.
  const int64_t day = *records::ParseUtcText("2026-12-01T00:00:00Z");
  const records::YieldFilter one_day = {.since_us = day, .until_us = day + 86'400'000'000};
  // A since before every run picks them all, from the runs themselves.
  const records::YieldFilter from_the_runs = {.since_us = *records::ParseUtcText(kStart) - 1};
  return {
      {"yields, whole", yields(YieldGrouping::None)},
      {"yields by station", yields(YieldGrouping::Station)},
      {"yields by slot", yields(YieldGrouping::Slot)},
      {"yields by plan", yields(YieldGrouping::Target)},
      {"yields by image", yields(YieldGrouping::Image)},
      {"yields by day", yields(YieldGrouping::Day)},
      {"yields by hour", yields(YieldGrouping::Hour)},
      {"yields, whole, from the runs", yields(YieldGrouping::None, from_the_runs)},
      {"yields by station, from the runs", yields(YieldGrouping::Station, from_the_runs)},
      {"yields of one day by hour", yields(YieldGrouping::Hour, one_day)},
      {"yields of the page's five groupings, in one pass",
       [](records::RecordStore& s) {
         return records::YieldsOfEach(s, {},
                                      {YieldGrouping::None, YieldGrouping::Hour, YieldGrouping::Day,
                                       YieldGrouping::Station, YieldGrouping::Slot})
             .size();
       }},
      {"yields by day, at once",
       [beside](records::RecordStore& s) {
         return records::YieldsOfEach(s, {}, {YieldGrouping::Day}, beside).front().size();
       }},
      {"yields of the page's five groupings, at once",
       [beside](records::RecordStore& s) {
         return records::YieldsOfEach(s, {},
                                      {YieldGrouping::None, YieldGrouping::Hour, YieldGrouping::Day,
                                       YieldGrouping::Station, YieldGrouping::Slot},
                                      beside)
             .size();
       }},
      {"yields of one station and slot",
       yields(YieldGrouping::None, {.station = "line1-st2", .slot = "jig 3"})},
      {"failures by step",
       [](records::RecordStore& s) { return records::FailuresByStep(s, {}).size(); }},
      {"failures by measurement",
       [](records::RecordStore& s) { return records::FailuresByMeasurement(s, {}).size(); }},
      {"failures by step, at once",
       [beside](records::RecordStore& s) { return records::FailuresByStep(s, {}, beside).size(); }},
      {"failures by measurement, at once",
       [beside](records::RecordStore& s) {
         return records::FailuresByMeasurement(s, {}, beside).size();
       }},
      {"failures by step, one day",
       [one_day](records::RecordStore& s) { return records::FailuresByStep(s, one_day).size(); }},
      {"failed attempts of the top step",
       [](records::RecordStore& s) { return records::FailedAttempts(s, {}, "nvram").size(); }},
      {"failed attempts of the top step, the first 500 (a click on its bar)",
       [](records::RecordStore& s) {
         return records::FailedAttempts(s, {}, "nvram", "", 500).size();
       }},
      {"measurement distributions",
       [](records::RecordStore& s) { return records::MeasurementDistributions(s, {}).size(); }},
      {"measurement distributions, one day",
       [one_day](records::RecordStore& s) {
         return records::MeasurementDistributions(s, one_day).size();
       }},
      {"measurement distributions, at once",
       [beside](records::RecordStore& s) {
         return records::MeasurementDistributions(s, {}, beside).size();
       }},
      {"measurement histograms",
       [](records::RecordStore& s) { return records::MeasurementHistograms(s, {}, 20).size(); }},
      {"measurement histograms, at once",
       [beside](records::RecordStore& s) {
         return records::MeasurementHistograms(s, {}, 20, beside).size();
       }},
      {"measurement histograms, one day",
       [one_day](records::RecordStore& s) {
         return records::MeasurementHistograms(s, one_day, 20).size();
       }},
      {"the yield page, its figures read at once",
       [beside](records::RecordStore& s) {
         const records::YieldPage page =
             records::BuildYieldPage(s, {}, PageTexts(), records::PlainChartLocale(), beside);
         // Rendering the HTML is part of the time measured, and using its size keeps that work in
         // the figure. The count returned is of the page's sections.
         return records::ReportPageHtml(page.page).size() > 0 ? page.page.sections.size() : 0;
       }},
  };
}

// Each figure three times: the median, and the rows it gave.
void MeasureFigures(const char* store_name, records::RecordStore& store,
                    const records::StoreOpener& beside) {
  for (const Figure& figure : Figures(beside)) {
    if (std::string(figure.name).find(figures_wanted) == std::string::npos) continue;
    std::vector<double> times;
    size_t rows = 0;
    for (int i = 0; i < 3; ++i) {
      const auto start = Clock::now();
      rows = figure.run(store);
      // Only the query is between the two clock readings; formatting and printing come after the
      // three runs.
      times.push_back(MsSince(start));
    }
    char what[120], detail[120];
    std::snprintf(what, sizeof what, "%s: %s (ms)", store_name, figure.name);
    // times[0] is the first run, which may find caches cold, so it is shown beside the median.
    std::snprintf(detail, sizeof detail, "median of 3, first %.0f ms; %zu rows", times[0], rows);
    Row(what, Median(times), "< 1000", detail);
  }
}

// Gives the time from spawn to exit in milliseconds, or -1 if the process cannot be started.
double RunCliMs(const std::vector<std::string>& args) {
  std::vector<std::string> all = {VOLMAR_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings in `all`, so `all` must not grow or change from here until the
  // spawn. The list has to end in a null pointer.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The report goes to /dev/null, so that it does not mix with the rows printed here and a slow
  // terminal does not count in the time.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting makes the time cover the whole process, and also reaps the child.
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return MsSince(start);
}

// `before` holds the options that go ahead of the subcommand. It is empty for SQLite, where the
// child is led to the file by the environment, and names the server for PostgreSQL, giving
// `--records URL yield --by day`.
void MeasureCli(const char* store_name, const std::vector<std::string>& before) {
  for (const char* by : {"station", "day"}) {
    std::vector<std::string> args = before;
    args.insert(args.end(), {"yield", "--by", by});
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) times.push_back(RunCliMs(args));
    char what[120];
    std::snprintf(what, sizeof what, "%s: volmar50-cli yield --by %s (ms)", store_name, by);
    Row(what, Median(times), "", "whole process, every figure, median of 3");
  }
}

// What a store's first start after an update costs: opened at schema 5
// (the units' yields worked out from every record), then at schema 4 (every
// plan run's checks too). `older` brings the store back to a schema.
void MeasureUpgrades(const char* store_name, const std::function<void(int)>& older,
                     const std::function<void()>& open) {
  // Taking the store back is not timed, only opening it is. Each opening must bring the store up
  // to today's schema before the next round: the statements for schema 4 drop unit_yields again,
  // which the upgrade from 5 has just rebuilt.
  for (const int schema : {5, 4}) {
    older(schema);
    const auto start = Clock::now();
    open();
    char what[120];
    std::snprintf(what, sizeof what, "%s: upgrade from schema %d (s)", store_name, schema);
    Row(what, MsSince(start) / 1000, "", "the first start after an update");
  }
}

// The statements that take a store of today back to `schema`.
std::string Older(int schema, const char* set_version) {
  std::string sql = "DROP TABLE unit_yields; DROP INDEX records_by_outcome;";
  if (schema < 5) sql += "DROP TABLE record_checks; DROP INDEX records_for_yield;";
  return sql + set_version + std::to_string(schema) + ";";
}

}  // namespace
}  // namespace volmar

// With an argument, only the store it names: sqlite or postgresql; a second
// one is the number of records; a third, a text that the names of the
// figures measured hold.
int main(int argc, char** argv) {
  using namespace volmar;
  const std::string only = argc > 1 ? argv[1] : "";
  // Text that is not a number reads as 0 and becomes 1, so there is at least one record.
  if (argc > 2) records_wanted = std::max(1, std::atoi(argv[2]));
  if (argc > 3) figures_wanted = argv[3];
  testing::ScratchFolder scratch;
  // VOLMAR_YIELD_BENCH_DATA keeps the station's file there, to be measured
  // again without filling it.
  const char* kept = std::getenv("VOLMAR_YIELD_BENCH_DATA");
  // Set before the database path is asked for and before a child is spawned, so that both use the
  // same data folder. The configuration is in the scratch folder even when the data is kept, so
  // the user's own settings play no part.
  setenv("XDG_DATA_HOME", kept != nullptr ? kept : scratch.Path("data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
  std::printf("\n%-52s %10s %10s  %s\n", "figure", "measured", "target", "");
  if (only.empty() || only == "sqlite") {
    const std::string path = records::DefaultDatabasePath();
    // Looked up before the store is opened, since opening creates the file. A file that is already
    // there counts as filled, whatever number of records was asked for.
    const bool filled = std::filesystem::exists(path);
    records::SqliteStore store(path);
    if (!filled) {
      const double seconds = Fill(store);
      Row(("sqlite: filling " + std::to_string(records_wanted) + " records (s)").c_str(), seconds,
          "", "PutAll in batches of 20,000");
    }
    // Each call opens another connection to the same file, for reading only, and the caller owns
    // it. The path is held by reference and must outlive the opener and its copies.
    const records::StoreOpener beside = [&path]() -> std::unique_ptr<records::RecordStore> {
      return std::make_unique<records::SqliteStore>(path, records::SqliteStore::Access::Read);
    };
    MeasureFigures("sqlite", store, beside);
    if (figures_wanted.empty()) {
      MeasureCli("sqlite", {});
      // Comes after the figures and the command line, as it changes the schema of the file they
      // read.
      MeasureUpgrades(
          "sqlite",
          [&path](int schema) {
            // Uses SQLite directly, because opening a SqliteStore is the very upgrade to be timed.
            // sqlite3_exec runs the statements one after another from the one text.
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            sqlite3_exec(db, Older(schema, "PRAGMA user_version = ").c_str(), nullptr, nullptr,
                         nullptr);
            sqlite3_close(db);
          },
          [&path] { records::SqliteStore upgraded(path); });
    }
  }
  if (only.empty() || only == "postgresql") {
    testing::PostgresServer server;
    if (!server.ok()) {
      std::printf("the PostgreSQL server did not start\n");
      return 1;
    }
    const std::string url = server.Url("yield");
    // Ten minutes a statement leaves room for slow queries and upgrades to be measured instead of
    // cut off.
    const records::ServerLimits timeouts{.connect = std::chrono::seconds(5),
                                         .statement = std::chrono::seconds(600)};
    records::PostgresStore store(url, timeouts);
    const double seconds = Fill(store);
    // Updates the planner's statistics and the visibility map after the bulk load, so the figures
    // do not depend on when autovacuum comes by. It is sent alone because PostgreSQL refuses
    // VACUUM inside a transaction block. The filling time has already been taken and does not
    // include it.
    server.Query("yield", "VACUUM ANALYZE");
    Row(("postgresql: filling " + std::to_string(records_wanted) + " records (s)").c_str(), seconds,
        "", "PutAll in batches of 20,000");
    // Further connections get the same limits as the main one. `url` and `timeouts` are held by
    // reference and live to the end of this block.
    const records::StoreOpener beside = [&url,
                                         &timeouts]() -> std::unique_ptr<records::RecordStore> {
      return std::make_unique<records::PostgresStore>(url, timeouts);
    };
    MeasureFigures("postgresql", store, beside);
    if (figures_wanted.empty()) {
      MeasureCli("postgresql", {"--records", url});
      MeasureUpgrades(
          "postgresql",
          [&server](int schema) {
            server.Query("yield",
                         Older(schema, "UPDATE schema_version SET version = ") + "SELECT 1");
          },
          [&url, &timeouts] { records::PostgresStore upgraded(url, timeouts); });
    }
  }
  return 0;
}
