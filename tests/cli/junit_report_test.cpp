// What a JUnit file holds when the terminal's texts are not plain: control
// characters and bytes that are no UTF-8 come out readable, and a message of
// several lines keeps its lines, so that every CI reader can parse the file.
#include "cli/junit_report.h"

#include <gtest/gtest.h>

namespace volmar::cli {
namespace {

TEST(JUnitReport, TerminalTextsComeOutAsXmlEveryReaderTakes) {
  plans::Plan plan;
  plan.name = "vt-200";
  plan.steps.push_back({.name = "Firmware <version>", .kind = plans::StepKind::Version});
  plans::AttemptResult attempt;
  attempt.outcome = ProcedureOutcome::Failed;
  attempt.text = "first line\nsecond \x1b line";
  attempt.measurements.push_back({.name = "version", .value = std::string("V3\xFF\"&")});
  plans::PlanRun run;
  run.verdict = ProcedureOutcome::Failed;
  run.steps.push_back(
      {.index = 0, .ran = true, .attempts = {attempt}, .outcome = ProcedureOutcome::Failed});

  const std::string suite = JUnitSuite(plan, run, "VT-1", 1);

  EXPECT_NE(suite.find("<testcase name=\"Firmware &lt;version&gt;\""), std::string::npos) << suite;
  EXPECT_NE(suite.find("<property name=\"version\" value=\"V3\\xFF&quot;&amp;\"/>"),
            std::string::npos)
      << suite;
  EXPECT_NE(suite.find("<system-out>attempt 1: failed (0 s): first line\nsecond \\x1B line\n"),
            std::string::npos)
      << suite;
}

}  // namespace
}  // namespace volmar::cli
