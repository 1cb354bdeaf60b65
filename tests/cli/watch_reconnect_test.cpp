// watch while the device behind --port is unplugged and plugged in again:
// volmar50-cli as a child process, on real time, the path a symlink that goes
// with the far side and comes back to a new pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/cli_fixture.h"
#include "tests/support/unpluggable_terminal.h"

namespace volmar::testing {
namespace {

TEST(WatchReconnect, CyclesFailWhileTheDeviceIsAwayAndGoOnWhenItIsBack) {
  UnpluggableTerminal device;
  ASSERT_TRUE(device.ok());
  std::vector<uint8_t> before;
  enum class Stage { Plugged, Unplugged, PluggedAgain, Stopped } stage = Stage::Plugged;
  size_t cycles_at_return = 0;

  const CliRun run = RunCli(
      {"--port", device.path(), "--json", "watch"},
      [&](pid_t pid, const CliRun& so_far) {
        const std::vector<nlohmann::json> cycles = JsonLines(so_far.out);
        const auto ok = [&](size_t from_end) {
          return cycles.size() >= from_end && cycles[cycles.size() - from_end]["ok"].get<bool>();
        };
        if (stage == Stage::Plugged && cycles.size() >= 2) {
          before = device.CycleCommandsHeard();
          device.Unplug();
          stage = Stage::Unplugged;
        } else if (stage == Stage::Unplugged && !ok(1) &&
                   so_far.err.find(" is gone ") != std::string::npos) {
          device.Plug();
          cycles_at_return = cycles.size();
          stage = Stage::PluggedAgain;
        } else if (stage == Stage::PluggedAgain && cycles.size() >= cycles_at_return + 2 && ok(1) &&
                   ok(2)) {
          kill(pid, SIGINT);
          stage = Stage::Stopped;
        }
      },
      false, std::chrono::seconds(30));
  ASSERT_EQ(stage, Stage::Stopped) << run.out << run.err;
  // Cycles went unanswered: the run says so.
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_EQ(Lines(run.err),
            (std::vector<std::string>{
                "volmar50-cli: " + device.path() +
                    " is gone (Input/output error); looking for it every second",
                "volmar50-cli: " + device.path() + " is back and set up as before"}));

  // Answered, then unanswered while the device was away, then answered again.
  const std::vector<nlohmann::json> cycles = JsonLines(run.out);
  std::vector<std::string> statuses;
  for (const nlohmann::json& cycle : cycles) {
    const std::string status = cycle["status"];
    EXPECT_EQ(cycle["ok"].get<bool>(), status == "Tamam");
    if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"Tamam", "iletişim hatası", "Tamam"}));

  EXPECT_TRUE(WholeCyclesEachExchangeOnce(before)) << ::testing::PrintToString(before);
  const std::vector<uint8_t> after = device.CycleCommandsHeard();
  EXPECT_GE(after.size(), 6u);
  EXPECT_TRUE(WholeCyclesEachExchangeOnce(after)) << ::testing::PrintToString(after);
}

}  // namespace
}  // namespace volmar::testing
