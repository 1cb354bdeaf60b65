// volmar50-cli yield: what the quality engineer reads at the end of a shift,
// from the station's file and from the line's server, in English and in
// Turkish, as a table, JSON and CSV.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>

#include "records/postgres_store.h"
#include "records/sqlite_store.h"
#include "tests/records/shared_server.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/postgres_server.h"
#include "tests/support/sample_record.h"

namespace volmar::testing {
namespace {

using records::Record;
using records::RecordOutcome;

// An environment variable set for the test's runs, put back after.
class ScopedVariable {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
  // name is kept as a pointer, so it must outlive the object, as a literal does.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    setenv(name, value, 1);
  }
  // A variable that was not set is removed again, not left behind as an empty one.
  ~ScopedVariable() {
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would put the old value back twice, the first time while the variable is still needed.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  // Empty when the variable was not set before, which differs from set to an empty text.
  std::optional<std::string> before_;
};

Record Run(const std::string& unit, int minute, RecordOutcome outcome, const std::string& station,
           const char* procedure = records::procedure::kNvramTest) {
  // The station replaces the one SampleRecord gives, so a test can group by it.
  Record r = SampleRecord(unit, minute, procedure, outcome);
  r.station = station;
  return r;
}

// A plan run whose first step measured vcc; `failed` names a failed step.
Record PlanRun(const std::string& unit, int minute, RecordOutcome outcome, double vcc,
               const char* failed = nullptr) {
  // A plan's runs are all placed at station A; the plan facts are added at the end.
  Record r = Run(unit, minute, outcome, "A", records::procedure::kPlan);
  // The outer braces make lists and the inner pairs make objects, so a pair of braces more or less
  // changes the JSON's shape. The limits 4.75 and 5.25 are the ones the Cpk is computed from.
  nlohmann::json steps = {{{"step", "version"},
                           {"ran", true},
                           {"result", "passed"},
                           {"attempts",
                            {{{"measurements",
                               {{{"name", "vcc"},
                                 {"value", vcc},
                                 {"unit", "V"},
                                 {"validator", {{"low", 4.75}, {"high", 5.25}}},
                                 {"ok", true}}}}}}}}};
  // The failed step comes after the version step, which still passed, so a failed run also adds
  // its vcc to the measurements.
  if (failed != nullptr) {
    steps.push_back({{"step", failed}, {"ran", true}, {"result", "failed"}, {"attempts", {}}});
  }
  r.plan = records::PlanFacts{"P", "1", std::string(64, 'c'), steps.dump()};
  return r;
}

// From 08:01 UTC: U1 passes; U2 fails at A and passes at B; U3's plan run
// fails its nvram step and passes; U4 is stopped.
std::vector<Record> Shift() {
  // Of the three units that count, U1 passes at its first try, U2 and U3 at their second. That
  // makes a first-pass yield of 1/3, a second-pass yield of 100% and 2 retests for 3 units, 0.67.
  // U4 has just a stopped run and adds no unit.
  return {Run("U1", 1, RecordOutcome::Passed, "A"),
          Run("U2", 2, RecordOutcome::Failed, "A"),
          Run("U2", 3, RecordOutcome::Passed, "B"),
          PlanRun("U3", 4, RecordOutcome::Failed, 5.0, "nvram"),
          PlanRun("U3", 5, RecordOutcome::Passed, 5.2),
          Run("U4", 6, RecordOutcome::Stopped, "B")};
}

class CliYield : public CliFixture {
 protected:
  void SetUp() override {
    // This SetUp hides the base's, so it has to call it, and before the records' path is used.
    CliFixture::SetUp();
    // The store lives until SetUp returns, so it is closed by the time a test starts the program.
    records::SqliteStore store(RecordsPath());
    for (const Record& r : Shift()) store.Put(r);
  }
  CliRun Yield(std::vector<std::string> args) {
    args.insert(args.begin(), "yield");
    return RunCli(args);
  }
  // A member, so the time zone is set before SetUp and put back once the test is over. Hours in
  // the table and a --since without a zone are then read as UTC.
  ScopedVariable utc{"TZ", "UTC"};
};

TEST_F(CliYield, TheTableGivesEachFigureOfTheShift) {
  const CliRun run = Yield({"--by", "station"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Three units, U1, U2 and U3, all first tried at A; five attempts from
  // 08:01:00 to 08:05:00.812.
  EXPECT_EQ(run.out,
            "Yield\n"
            "station  units  first pass  second pass  last pass  retests per unit  stopped  "
            "interrupted  units per hour  mean duration (s)\n"
            "A            3       33.3%       100.0%     100.0%              0.67        0  "
            "          0            44.8                0.8\n"
            "B            0           -            -          -                 -        1  "
            "          0               -                  -\n"
            "all          3       33.3%       100.0%     100.0%              0.67        1  "
            "          0            44.8                0.8\n"
            "\n"
            "Failures by step\n"
            "step        failures  units  share  cumulative\n"
            "nvram              1      1  50.0%       50.0%\n"
            "nvram-test         1      1  50.0%      100.0%\n"
            "\n"
            "Failures by measurement\n"
            "none\n"
            "\n"
            "Measurements\n"
            "step     measurement  count  mean  standard deviation  min  max   low  high   Cpk\n"
            "version  vcc (V)          2   5.1            0.141421    5  5.2  4.75  5.25  0.35\n");
}

TEST_F(CliYield, TheTableWritesNumbersAndDaysAsTheLocaleDoes) {
  const ScopedVariable turkish("LC_ALL", "tr_TR.UTF-8");
  // POSIX counts the offset westward, so UTC-3 is three hours ahead of UTC and the runs after
  // 08:00 fall in the hour of 11:00. Being local, this is undone before the fixture restores its
  // own value.
  const ScopedVariable istanbul("TZ", "UTC-3");
  const CliRun run = Yield({"--by", "hour"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "Verim");
  // lines[2] is the first group, after the title and the heading. The percent sign goes in front
  // and the comma separates the decimals.
  EXPECT_EQ(lines[2].substr(0, 68),
            "16-12-2026 11:00      3      %33,3        %100,0     %100,0         ");
  EXPECT_NE(run.out.find("version  vcc (V)     2       5,1        0,141421"), std::string::npos)
      << run.out;
}

TEST_F(CliYield, JsonAndCsvKeepTheCountsAndTheRatiosForAProgram) {
  const ScopedVariable turkish("LC_ALL", "tr_TR.UTF-8");
  // The start at 08:02 leaves out U1, so two units remain. Both failed at first and passed at
  // last, which gives the ratios 0 and 1. Numbers keep their decimal point under the Turkish
  // locale.
  const CliRun json = Yield({"--json", "--by", "plan", "--since", "2026-12-16T08:02"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const nlohmann::json object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object["by"], "plan");
  EXPECT_EQ(object["whole"]["units"], 2);
  EXPECT_EQ(object["whole"]["first_pass_yield"], 0.0);
  EXPECT_EQ(object["whole"]["last_pass_yield"], 1.0);
  EXPECT_EQ(object["whole"]["first_started"], "2026-12-16T08:02:00.000017Z");
  // U3 is grouped under its plan P; U2 ran no plan and is grouped under its procedure's name.
  ASSERT_EQ(object["groups"].size(), 2u);
  EXPECT_EQ(object["groups"][0]["group"], "P");
  EXPECT_EQ(object["groups"][1]["group"], "nvram-test");
  EXPECT_EQ(object["failures_by_step"],
            nlohmann::json::parse(R"([{"step": "nvram", "failures": 1, "units": 1},
                                      {"step": "nvram-test", "failures": 1, "units": 1}])"));
  // The same Cpk as in the table, but unrounded: the distance to the upper limit, 5.25 - 5.1, over
  // three deviations.
  EXPECT_NEAR(object["measurements"][0]["cpk"].get<double>(), 0.15 / (3 * std::sqrt(0.02)), 1e-12);

  // Both filters together leave U3's two runs, 08:04:00 to 08:05:00.812. One unit in 60.812 s
  // makes 59.1988 an hour, and the mean duration is 812 ms.
  const CliRun csv = Yield({"--csv", "--station", "A", "--plan", "P"});
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "by,group,units,first_runs,first_pass,second_pass,last_pass,attempts,stopped,"
            "interrupted,first_pass_yield,second_pass_yield,last_pass_yield,retests_per_unit,"
            "units_per_hour,mean_duration_ms\r\n"
            "all,,1,1,0,1,1,2,0,0,0,1,1,1,59.198842333749916,812\r\n"
            "\r\n"
            "step,measurement,failures,units\r\n"
            "nvram,,1,1\r\n"
            "\r\n"
            "step,measurement,unit,low,high,count,mean,standard_deviation,min,max,cpk\r\n"
            "version,vcc,V,4.75,5.25,2,5.1,0.14142135623730964,5,5.2,0.3535533905932743\r\n");
}

TEST_F(CliYield, APeriodWithoutRunsPrintsNoRatioAndNoNumberThatIsNone) {
  // No record lies in the period, so each ratio would divide by zero. The three forms are written
  // differently, so each is searched.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--since", "2027-01-01"},
        std::vector<std::string>{"--since", "2027-01-01", "--json"},
        std::vector<std::string>{"--since", "2027-01-01", "--csv"}}) {
    const CliRun run = Yield(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const char* none : {"nan", "NaN", "inf"}) {
      EXPECT_EQ(run.out.find(none), std::string::npos) << none << " in " << run.out;
    }
  }
  // Without a group, the row of the whole follows the title and the heading directly. Counts are 0
  // and figures without a basis are dashes.
  EXPECT_EQ(Lines(Yield({"--since", "2027-01-01"}).out)[2],
            "all      0           -            -          -                 -        0  "
            "          0               -                  -");
}

TEST_F(CliYield, AGroupingItDoesNotKnowIsRefused) {
  // The refusal also lists the groupings that exist, so a new one has to be added to this text.
  const CliRun run = Yield({"--by", "week"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_NE(run.err.find("not a grouping: week; one of station, slot, plan, image, day, hour"),
            std::string::npos)
      << run.err;
}

TEST_F(CliYield, TheLinesServerGivesTheSameFigures) {
  ASSERT_TRUE(SharedServer().ok());
  // The server is shared between tests, so each takes a database name of its own and does not see
  // another's records.
  const std::string url = SharedServer().Url("cliyield");
  {
    records::PostgresStore line(url);
    for (const Record& r : Shift()) line.Put(r);
  }
  // The local figures come from the records SetUp put in the file. The same Shift() went to the
  // server, so any difference lies in how the two stores are read.
  const CliRun local = Yield({"--by", "station"});
  const CliRun line = RunCli({"--records", url, "yield", "--by", "station"});
  ASSERT_EQ(line.exit_code, 0) << line.err;
  EXPECT_EQ(line.out, local.out);
}

// The page of the line's server is the station file's page for the same
// records: every figure, chart and table; only the line that says where the
// figures are from, and when they were written, differs.
TEST_F(CliYield, TheLinesServerGivesTheSamePage) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("cliyieldhtml");
  {
    records::PostgresStore line(url);
    for (const Record& r : Shift()) line.Put(r);
  }
  const std::string local_path = ScratchPath("station.html");
  const std::string line_path = ScratchPath("line.html");
  const CliRun local = Yield({"--html", local_path});
  ASSERT_EQ(local.exit_code, 0) << local.err;
  const CliRun line = RunCli({"--records", url, "yield", "--html", line_path});
  ASSERT_EQ(line.exit_code, 0) << line.err;
  // With --html the page goes to its file and nothing to either stream.
  EXPECT_EQ(line.out + line.err, "");
  // Matches the one paragraph that may differ; its group captures the source. [^<]* cannot run
  // past the paragraph's end into the figures.
  const std::regex source("<p class=\"fact\">From ([^<]*), written [^<]*</p>");
  std::smatch from;
  std::string local_page = FileBytes(local_path);
  std::string line_page = FileBytes(line_path);
  // The match holds iterators into the page, so from[1] must be read before the page is replaced
  // below.
  ASSERT_TRUE(std::regex_search(local_page, from, source));
  EXPECT_EQ(from[1], RecordsPath());
  ASSERT_TRUE(std::regex_search(line_page, from, source));
  EXPECT_NE(from[1].str().find("cliyieldhtml"), std::string::npos) << from[1];
  local_page = std::regex_replace(local_page, source, "");
  line_page = std::regex_replace(line_page, source, "");
  EXPECT_EQ(line_page, local_page);
  // A page of the shift's figures, not of nothing.
  EXPECT_NE(local_page.find("<div class=\"name\">First-pass yield</div><div "
                            "class=\"value\">33.3%</div>"),
            std::string::npos)
      << local_page;
  EXPECT_NE(local_page.find("version: vcc (V)"), std::string::npos);
}

// A server stopped (SIGSTOP) while the engineer asks for the yield: the
// table and the page give up at the connection's bound and say so; no page
// is left behind.
TEST_F(CliYield, AStoppedServerIsGivenUpAtItsBound) {
  // A server of its own, since stopping the shared one would hang other tests.
  PostgresServer line_server;
  ASSERT_TRUE(line_server.ok());
  const std::string url = line_server.Url("stopped");
  {
    records::PostgresStore line(url);
    for (const Record& r : Shift()) line.Put(r);
  }
  const std::string page = ScratchPath("stopped.html");
  // The records are already stored. A stopped process keeps its sockets open, so a client is not
  // refused at once but waits for an answer that does not come.
  line_server.Signal(SIGSTOP);
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"--by", "station"}, {"--html", page}}) {
    std::vector<std::string> args = {"--records", url, "yield"};
    args.insert(args.end(), form.begin(), form.end());
    // Names the form, "station" or the page's path, in a failure's message.
    SCOPED_TRACE(args.back());
    // The steady clock is not moved by changes of the system's time.
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = RunCli(args);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The checks in this loop are EXPECTs, so a failure does not leave the test before SIGCONT is
    // sent.
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "volmar50-cli: the records cannot be read: " + records::UrlForMessages(url) +
                           ": no answer within 5 s\n");
    // The lower bound shows that the program waited its full 5 s; the upper leaves one second for
    // its start and end, and would catch a second wait.
    EXPECT_GE(took, 5.0);
    EXPECT_LT(took, 6.0);
  }
  // A stopped process acts on a request to end only after it is continued, so this comes before
  // the server object is destroyed.
  line_server.Signal(SIGCONT);
  EXPECT_FALSE(std::filesystem::exists(page));
}

}  // namespace
}  // namespace volmar::testing
