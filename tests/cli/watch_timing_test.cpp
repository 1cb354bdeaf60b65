// watch on virtual time: cycles start exactly 400 ms apart, and a cycle that
// takes longer is followed at once, without ticks piling up.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_operator.h"
#include "cli/link_watcher.h"
#include "cli/step_runner.h"
#include "procedures/pattern_random.h"
#include "sim/in_memory_ports.h"

namespace volmar::testing {
namespace {

class WatchTiming : public ::testing::Test {
 protected:
  WatchTiming() {
    line.AddTerminal(1).SetLively(false, 0);
    link.SetupMainPort(ComPort::Com1, 57600);
    link.UseBaudReplyWait();
    options.step = cli::FindStep("watch");
    options.count = 3;
  }

  // When each request of the run arrived at the terminals.
  std::vector<uint64_t> ArrivalsUs() const {
    std::vector<uint64_t> times;
    for (const sim::Request& request : line.Requests()) times.push_back(request.time_us);
    return times;
  }

  VirtualClock clock;
  sim::SimulatedLine line;
  sim::InMemoryPorts ports{clock, line};
  cli::LinkWatcher watcher;
  Link link{clock, ports, &watcher};
  cli::ProgressMeter progress{nullptr, false, clock};
  cli::CliOperator op{nullptr, progress};
  PatternRandom random;
  cli::CliOptions options;
  std::ostringstream out;
  cli::StepContext context{link, op, watcher, progress, random, options, out};
};

TEST_F(WatchTiming, CyclesStartEvery400Ms) {
  const cli::StepResult result = cli::RunStep(context, 1);
  EXPECT_EQ(result.outcome, ProcedureOutcome::Passed);
  const std::vector<uint64_t> times = ArrivalsUs();
  ASSERT_EQ(times.size(), 9u);
  // Sleeps are whole milliseconds: a cycle may start up to 1 ms after its
  // time on the schedule, never before it, and the lag does not add up.
  EXPECT_GE(times[3] - times[0], 400'000u);
  EXPECT_LT(times[3] - times[0], 401'000u);
  EXPECT_GE(times[6] - times[0], 800'000u);
  EXPECT_LT(times[6] - times[0], 801'000u);
  // The run ends with its last cycle: no wait after it.
  EXPECT_LT(clock.NowUs() - times[6], 200'000u);  // a cycle's three exchanges
  EXPECT_EQ(result.ms, clock.NowUs() / 1000);
}

TEST_F(WatchTiming, ACycleLongerThan400MsIsFollowedAtOnce) {
  line.terminal(1).faults().no_answer.Always();
  const cli::StepResult result = cli::RunStep(context, 1);
  EXPECT_EQ(result.outcome, ProcedureOutcome::NoAnswer);
  const std::vector<uint64_t> times = ArrivalsUs();
  // Three exchanges of three attempts each per cycle.
  ASSERT_EQ(times.size(), 27u);
  const uint64_t attempt_us = times[1] - times[0];  // the poll's frame and its 50 ms wait
  EXPECT_GT(times[9] - times[0], 400'000u);
  EXPECT_EQ(times[9] - times[8], attempt_us);
  EXPECT_EQ(times[18] - times[17], attempt_us);
}

}  // namespace
}  // namespace volmar::testing
