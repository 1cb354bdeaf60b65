// volmar50-cli report's exit code for a programmed unit: 0 when the latest
// run of every factory test since its programming passed, 1 when one failed
// or is missing; from the records in the station's file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "records/sqlite_store.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/sample_record.h"

namespace volmar::testing {
namespace {

namespace procedure = records::procedure;
using records::RecordOutcome;

// The minute is what the report's times are built from: a run at minute 12 is printed as
// 2026-12-16T08:12:00, so the minutes of one row also fix which runs came after the programming.
struct RecordedRun {
  int minute;
  const char* procedure;
  // Defaults to Passed, so a row spells out an outcome just where a run failed.
  RecordOutcome outcome = RecordOutcome::Passed;
};

// One row holds both the input, the runs stored for the unit, and the whole of what the report
// must answer: its exit code, its lines of tests and its closing verdict.
struct ReportCase {
  const char* name;
  std::vector<RecordedRun> runs;
  int exit_code;
  std::vector<std::string> tests;  // the report's line of each factory test
  const char* verdict;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name when a
// case fails, rather than a dump of the struct's bytes.
void PrintTo(const ReportCase& row, std::ostream* out) {
  *out << row.name;
}

// CliFixture is already a test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in ::testing::Test a second time.
class CliReport : public CliFixture, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(CliReport, ExitsWithTheUnitsVerdict) {
  const ReportCase& row = GetParam();
  {
    // The block ends the store's life before the program is started, so the records are put by one
    // owner and read by another, never with both open.
    records::SqliteStore store(RecordsPath());
    for (const RecordedRun& run : row.runs)
      store.Put(SampleRecord("U-7", run.minute, run.procedure, run.outcome));
  }

  const CliRun report = RunCli({"report", "U-7"});
  // The heading is compared in full. Its time comes from the kProgram run at minute 10, and the 64
  // letters fill the length of a SHA-256 in hexadecimal.
  std::string expected =
      "U-7: programmed 2026-12-16T08:10:00 on line2-jig4 with "
      "/srv/firmware/v3.12.qtn (SHA-256 " +
      std::string(64, 'a') + ")\n";
  // Rows give the test lines without their indent and line end; both are added here.
  for (const std::string& test : row.tests) expected += "  " + test + "\n";
  expected += std::string(row.verdict) + "\n";
  // These are EXPECTs, so a wrong text still lets the exit code be checked.
  EXPECT_EQ(report.out, expected);
  EXPECT_EQ(report.err, "");
  EXPECT_EQ(report.exit_code, row.exit_code);
}

constexpr const char* kPassedEvery = "passed every factory test since its programming";
constexpr const char* kNotEvery = "has not passed every factory test since its programming";

// The rows cover a pass, a failure and a gap. In the last one the loop test passed at minute 5 and
// the unit was programmed at minute 10, so that pass no longer counts: the line reads "not run
// since" and the exit code is 1, the same as for a failure.
INSTANTIATE_TEST_SUITE_P(
    ProgrammedUnits, CliReport,
    ::testing::Values(ReportCase{"EveryTestPassedSinceItsProgramming",
                                 {{10, procedure::kProgram},
                                  {11, procedure::kNvramTest},
                                  {12, procedure::kFlashTest},
                                  {13, procedure::kLoopTest},
                                  {14, procedure::kKeypadTest}},
                                 0,
                                 {"nvram-test: passed 2026-12-16T08:11:00 line2-jig4",
                                  "flash-test: passed 2026-12-16T08:12:00 line2-jig4",
                                  "loop-test: passed 2026-12-16T08:13:00 line2-jig4",
                                  "keypad-test: passed 2026-12-16T08:14:00 line2-jig4"},
                                 kPassedEvery},
                      ReportCase{"OneTestFailedSinceItsProgramming",
                                 {{10, procedure::kProgram},
                                  {11, procedure::kNvramTest},
                                  {12, procedure::kFlashTest, RecordOutcome::Failed},
                                  {13, procedure::kLoopTest},
                                  {14, procedure::kKeypadTest}},
                                 1,
                                 {"nvram-test: passed 2026-12-16T08:11:00 line2-jig4",
                                  "flash-test: failed 2026-12-16T08:12:00 line2-jig4",
                                  "loop-test: passed 2026-12-16T08:13:00 line2-jig4",
                                  "keypad-test: passed 2026-12-16T08:14:00 line2-jig4"},
                                 kNotEvery},
                      ReportCase{"OneTestMissingSinceItsProgramming",
                                 // The loop test passed only before the programming.
                                 {{5, procedure::kLoopTest},
                                  {10, procedure::kProgram},
                                  {11, procedure::kNvramTest},
                                  {12, procedure::kFlashTest},
                                  {14, procedure::kKeypadTest}},
                                 1,
                                 {"nvram-test: passed 2026-12-16T08:11:00 line2-jig4",
                                  "flash-test: passed 2026-12-16T08:12:00 line2-jig4",
                                  "loop-test: not run since",
                                  "keypad-test: passed 2026-12-16T08:14:00 line2-jig4"},
                                 kNotEvery}),
    RowName<ReportCase>);

}  // namespace
}  // namespace volmar::testing
