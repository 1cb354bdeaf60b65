// How volmar50-cli reports a procedure's outcome: its exit code, the JSON
// object and the text line, decided by the outcome alone and never by the
// text the procedure ended with.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli/step_result.h"
#include "cli/step_runner.h"
#include "procedures/pattern_random.h"
#include "sim/in_memory_ports.h"

namespace volmar {
// Outcomes by their names in failure messages.
inline void PrintTo(ProcedureOutcome outcome, std::ostream* out) {
  *out << cli::OutcomeName(outcome);
}
}  // namespace volmar

namespace volmar::testing {
namespace {

using P = ProcedureOutcome;

// The same address, message and time go into each row, so a difference between rows can come from
// the outcome alone. Exit codes are shared: NoAnswer and Stopped both give 2, FileError and NoFile
// both give 3. A script that must tell those apart has to read the result text.
TEST(StepOutcomeTest, EachOutcomeHasItsExitCodeAndItsResultInJsonAndText) {
  const struct {
    ProcedureOutcome outcome;
    int exit_code;
    bool ok;
    const char* result;
  } cases[] = {
      {P::Passed, 0, true, "passed"},         {P::Failed, 1, false, "failed"},
      {P::NoAnswer, 2, false, "no answer"},   {P::Stopped, 2, false, "stopped"},
      {P::FileError, 3, false, "file error"}, {P::NoFile, 3, false, "no file"},
  };
  for (const auto& c : cases) {
    const cli::StepResult result{7, "nvram-test", c.outcome, "Kutu", 12};
    // The exit code is cast to int to match the plain number in the row; the result text names the
    // failing row.
    EXPECT_EQ(static_cast<int>(cli::ExitCodeOf(c.outcome)), c.exit_code) << c.result;

    std::ostringstream json;
    cli::PrintStepResult(json, result, true);
    // Comparing parsed objects makes key order and spacing irrelevant, but a missing, extra or
    // renamed key still fails.
    EXPECT_EQ(nlohmann::json::parse(json.str()), (nlohmann::json{{"address", 7},
                                                                 {"step", "nvram-test"},
                                                                 {"ok", c.ok},
                                                                 {"result", c.result},
                                                                 {"message", "Kutu"},
                                                                 {"ms", 12}}));
    std::ostringstream text;
    cli::PrintStepResult(text, result, false);
    // The text line is compared to the byte, newline included. The first row gives "7 nvram-test:
    // passed: Kutu (12 ms)".
    EXPECT_EQ(text.str(), std::string("7 nvram-test: ") + c.result + ": Kutu (12 ms)\n");
  }
}

// "not tested" is a result name outside the outcome table above, yet the exit code is the 2 of a
// stopped run. ExitCodeOf takes the whole result here, not a bare outcome.
TEST(StepOutcomeTest, ATerminalNeverTestedIsNamedAndCountsAsStopped) {
  const cli::StepResult result = cli::NotTested(9, "version");
  EXPECT_EQ(static_cast<int>(cli::ExitCodeOf(result)), 2);
  const char* message =
      "The run was stopped by Ctrl+C before this terminal; nothing was sent to it.";
  std::ostringstream json;
  cli::PrintStepResult(json, result, true);
  EXPECT_EQ(nlohmann::json::parse(json.str()), (nlohmann::json{{"address", 9},
                                                               {"step", "version"},
                                                               {"ok", false},
                                                               {"result", "not tested"},
                                                               {"message", message},
                                                               {"ms", 0}}));
  std::ostringstream text;
  cli::PrintStepResult(text, result, false);
  // The text line leaves out the time in brackets for a terminal that was never tested, while the
  // JSON object keeps "ms" with 0.
  EXPECT_EQ(text.str(), std::string("9 version: not tested: ") + message + "\n");
  std::ostringstream summary;
  cli::PrintSummary(summary, {cli::StepResult{8, "version", P::Passed, "1.0", 40}, result});
  // The summary shows a dash instead of 0 ms for the untested terminal. Column widths are part of
  // the expected text.
  EXPECT_EQ(summary.str(),
            "address  result      time\n"
            "8        passed      40 ms\n"
            "9        not tested  -\n");
}

// A step whose procedure ends as the test says.
ProcedureResult ending;
// A step's function gets nothing but the context, so the wished result reaches it through the
// variable above.
ProcedureResult EndAsTold(const cli::StepContext&) {
  return ending;
}

// Members are built in the order they are declared, and later ones take earlier ones: link needs
// clock, ports and watcher, and context needs nearly all of them. Keep that order when adding a
// member.
class StepVerdict : public ::testing::Test {
 protected:
  StepVerdict() {
    line.AddTerminal(1);
    link.SetupMainPort(ComPort::Com1, 57600);
    options.step = &step;
  }

  // The result must be stored before RunStep, because EndAsTold reads it during the run. Address 1
  // is the terminal added in the constructor.
  cli::StepResult Run(ProcedureResult ended) {
    ending = std::move(ended);
    return cli::RunStep(context, 1);
  }

  VirtualClock clock;
  sim::SimulatedLine line;
  sim::InMemoryPorts ports{clock, line};
  cli::LinkWatcher watcher;
  Link link{clock, ports, &watcher};
  cli::ProgressMeter progress{nullptr, false, clock};
  cli::CliOperator op{nullptr, progress};
  PatternRandom random;
  const cli::StepRow step{.name = "nvram-test", .help = "", .run = EndAsTold};
  cli::CliOptions options;
  std::ostringstream out;
  cli::StepContext context{link, op, watcher, progress, random, options, out};
};

TEST_F(StepVerdict, FollowsTheOutcomeWhateverTheText) {
  const struct {
    ProcedureResult ended;
    ProcedureOutcome reported;
    const char* message;
  } cases[] = {
      {{P::Passed, "NVRAM Test Tamam!"}, P::Passed, "NVRAM Test Tamam!"},
      // Reworded boxes, and a failure that shows the passing text.
      {{P::Passed, "NVRAM testi geçti"}, P::Passed, "NVRAM testi geçti"},
      {{P::Failed, "NVRAM Test Tamam!"}, P::Failed, "NVRAM Test Tamam!"},
      {{P::NoAnswer, "Dosya Hata!"}, P::NoAnswer, "Dosya Hata!"},
      {{P::FileError, "NVRAM Test Tamam!"}, P::FileError, "NVRAM Test Tamam!"},
      // A stop is told in the command line's words, whatever the procedure showed.
      {{P::Stopped, "NVRAM Test Tamam!"}, P::Stopped, "Stopped by Ctrl+C."},
  };
  for (const auto& c : cases) {
    // Run takes its argument by value and moves from that copy, so c.ended still holds its text
    // for the failure message below.
    const cli::StepResult result = Run(c.ended);
    EXPECT_EQ(result.outcome, c.reported) << c.ended.text;
    EXPECT_EQ(result.message, c.message);
    // The step name is a C string, so its characters are compared, not its address.
    EXPECT_STREQ(result.step, "nvram-test");
  }
}

TEST_F(StepVerdict, AStepThatEndsSilentlyReportsTheStatusField) {
  // The status is set before the run, so the test also needs RunStep to keep it. With an empty
  // text the message falls back on this status.
  watcher.StatusChanged("Tamam");
  const cli::StepResult result = Run({P::Passed, ""});
  EXPECT_EQ(result.outcome, P::Passed);
  EXPECT_EQ(result.message, "Tamam");
}

}  // namespace
}  // namespace volmar::testing
