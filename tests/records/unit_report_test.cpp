// Whether a unit passed every factory test since its last programming.
#include <gtest/gtest.h>

#include "records/unit_report.h"
#include "tests/support/sample_record.h"

namespace volmar::testing {
namespace {

using records::RecordOutcome;
namespace procedure = records::procedure;

// Feeds ReportUnit lists of one unit's runs and checks its verdict, with the minute given to each
// sample setting the order in time. A passing set of tests is the base, to which the cases add
// programmings and later test runs that should keep, undo or restore the pass.
std::vector<records::Record> AllTestsPassedAfter(int minute) {
  std::vector<records::Record> runs;
  // The minute is raised before use: after 10 the first test runs at 11, so a programming at 10
  // comes before them all.
  for (const char* test : records::FactoryTests())
    runs.push_back(SampleRecord("U", ++minute, test));
  return runs;
}

TEST(UnitReport, TheLatestRunOfEachTestSinceTheLatestProgrammingCounts) {
  const auto program = [](int minute, RecordOutcome outcome = RecordOutcome::Passed) {
    return SampleRecord("U", minute, procedure::kProgram, outcome);
  };
  // Takes the list by value, so a case can add to `passed` without changing it for the others.
  const auto with = [](std::vector<records::Record> runs, const records::Record& more) {
    runs.push_back(more);
    return runs;
  };
  std::vector<records::Record> passed = AllTestsPassedAfter(10);
  // Added last although it is the earliest run, so the verdict must follow the times and not the
  // places in the list.
  passed.push_back(program(10));
  const struct {
    const char* name;
    std::vector<records::Record> records;
    bool passed;
  } cases[] = {
      {"no records", {}, false},
      {"tests without programming", AllTestsPassedAfter(10), false},
      {"programmed, then every test passed", passed, true},
      {"a failed programming later unmakes the earlier one",
       with(passed, program(30, RecordOutcome::Failed)), false},
      {"an interrupted programming later unmakes the earlier one",
       with(passed, AsStarted(program(30))), false},
      {"the latest programming failed, an earlier one passed, tests passed in between",
       with(with(AllTestsPassedAfter(10), program(5)), program(20, RecordOutcome::Failed)), false},
      {"failed, then programmed again and tested",
       with(with(AllTestsPassedAfter(40), program(20, RecordOutcome::Failed)), program(30)), true},
      {"programmed again afterwards", with(passed, program(30)), false},
      {"a test failed at last",
       with(passed, SampleRecord("U", 40, procedure::kFlashTest, RecordOutcome::Failed)), false},
      {"an interrupted test at last",
       with(passed, AsStarted(SampleRecord("U", 40, procedure::kKeypadTest))), false},
      {"failed, then passed again",
       with(with(passed, SampleRecord("U", 40, procedure::kFlashTest, RecordOutcome::Failed)),
            SampleRecord("U", 41, procedure::kFlashTest)),
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(records::ReportUnit(c.records).passed(), c.passed) << c.name;
  }
}

}  // namespace
}  // namespace volmar::testing
