// `volmar50-cli plan` with a plan whose unit labels come from the line's
// server, on a PostgreSQL server of the test's own: each unit's label
// allocated before its record, a server that is gone or stopped told
// within its deadline with nothing sent, and a run killed with its label
// allocated leaving that number skipped, never given twice.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/plans/plan_texts.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/postgres_server.h"

namespace volmar::testing {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

class CliPlanLabels : public CliFixture {
 protected:
  CliPlanLabels() : CliFixture({1, 2}) { record = true; }

  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_TRUE(postgres.ok());
    url = postgres.Url("line");
  }

  std::string MakePlan(const std::string& label_table =
                           "[server_label]\nprefix = \"VT 200 \\\"A\\\"-\"\ndigits = 4\n") {
    const std::string text = std::string(kPlanHead) + label_table + kVersionStep;
    return MakeFile("plan.toml", Bytes(text.begin(), text.end()));
  }

  std::vector<std::string> RecordedUnits() {
    std::vector<std::string> units;
    for (const nlohmann::json& r : JsonLines(Cli({"records", "--json"}).out)) {
      units.push_back(r["unit"]);
    }
    return units;
  }

  std::string Labels() {
    return postgres.Query("line",
                          "SELECT coalesce(string_agg(label || ' ' || station, ', ' ORDER BY "
                          "number), '') FROM unit_labels");
  }

  // The server's folder, as its URL names it.
  std::string Folder() const {
    return std::filesystem::path(postgres.SocketPath()).parent_path().string();
  }

  PostgresServer postgres;
  std::string url;
};

TEST_F(CliPlanLabels, EachUnitTakesTheServersNextLabelBeforeItsRecord) {
  const std::string plan = MakePlan();
  std::filesystem::create_directories(ScratchPath("config/volmar50"));
  std::ofstream(ScratchPath("config/volmar50/volmar50.conf")) << "station = jig7\n";
  const CliRun run = Cli({"--json", "--records", url, "--address", "1-2", "plan", plan});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0]["unit"], "VT 200 \"A\"-0001");
  EXPECT_EQ(lines[2]["unit"], "VT 200 \"A\"-0002");

  // A second station on the same line carries on from the server's count,
  // and tells the operator the label to put on the unit.
  const CliRun text = Cli({"--records", url, "plan", plan});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_EQ(Lines(text.out).at(0), "1 the server labels this unit VT 200 \"A\"-0003");
  EXPECT_EQ(RecordedUnits(), (std::vector<std::string>{"VT 200 \"A\"-0001", "VT 200 \"A\"-0002",
                                                       "VT 200 \"A\"-0003"}));
  EXPECT_EQ(Labels(), "VT 200 \"A\"-0001 jig7, VT 200 \"A\"-0002 jig7, VT 200 \"A\"-0003 jig7");
}

TEST_F(CliPlanLabels, AGivenUnitNoRecordOrNoServerIsRefusedAndNothingIsSent) {
  const std::string plan = MakePlan();
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"--unit",
       {"--records", url, "--unit", "VT-9", "plan", plan},
       "volmar50-cli: the plan " + plan +
           " takes each unit's label from the line's server: leave --unit out\n"},
      {"--no-record",
       {"--no-record", "plan", plan},
       "volmar50-cli: the plan " + plan +
           " takes each unit's label from the line's server, which keeps it for the unit's "
           "record: --no-record cannot be given with it\n"},
      {"no server",
       {"plan", plan},
       "volmar50-cli: " + plan +
           ":4: server_label: the labels come from the line's server, but none is named: give "
           "--records URL, or server = in the configuration\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.exit_code, 3) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
  EXPECT_EQ(Payloads(), std::vector<Bytes>{});
  EXPECT_EQ(RecordedUnits(), std::vector<std::string>{});
}

TEST_F(CliPlanLabels, AServerThatIsGoneOrStoppedIsToldWithinItsDeadlineAndNothingIsSent) {
  const std::string plan = MakePlan();
  const struct {
    const char* name;
    std::function<void()> inflict;
    std::function<void()> lift;
    const char* reason;
    milliseconds least, most;
  } faults[] = {
      {"gone", [&] { postgres.Stop(); }, [&] { postgres.Start(); },
       ": connection to server on socket", milliseconds(0), milliseconds(1000)},
      // The connection's 5 s.
      {"stopped", [&] { postgres.Signal(SIGSTOP); }, [&] { postgres.Signal(SIGCONT); },
       ": no answer within 5 s", milliseconds(5000), milliseconds(6500)},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    fault.inflict();
    const auto start = SteadyClock::now();
    const CliRun run = Cli({"--records", url, "--address", "1-2", "plan", plan});
    const auto took = std::chrono::duration_cast<milliseconds>(SteadyClock::now() - start);
    fault.lift();
    EXPECT_EQ(run.exit_code, 3);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_GE(lines.size(), 1u) << run.err;
    // Once: the rest of the range is not started either.
    const std::string told =
        "volmar50-cli: the unit's label cannot be allocated by the server, so nothing was "
        "sent: postgresql://volmar@/line?host=" +
        Folder() + fault.reason;
    EXPECT_EQ(lines[0].substr(0, told.size()), told) << run.err;
    EXPECT_EQ(run.err.find(told, told.size()), std::string::npos) << run.err;
    EXPECT_EQ(
        Lines(run.out),
        (std::vector<std::string>{
            "1 plan: not tested: The run could not be recorded; nothing was sent to this "
            "terminal.",
            "2 plan: not tested: The run could not be recorded; nothing was sent to this "
            "terminal.",
            "address  result      time", "1        not tested  -", "2        not tested  -"}));
    EXPECT_GE(took, fault.least);
    EXPECT_LT(took, fault.most);
    EXPECT_EQ(Payloads(), std::vector<Bytes>{});
  }
  EXPECT_EQ(RecordedUnits(), std::vector<std::string>{});
  // Nothing was allocated while the server could not answer.
  ASSERT_EQ(Cli({"--records", url, "plan", plan}).exit_code, 0);
  EXPECT_EQ(RecordedUnits(), std::vector<std::string>{"VT 200 \"A\"-0001"});
}

// Killed once the server holds its label, before the unit's record: the
// label is lost, and the next unit takes the number after it.
TEST_F(CliPlanLabels, ARunKilledWithItsLabelAllocatedLeavesThatNumberSkipped) {
  const std::string plan = MakePlan();
  ASSERT_EQ(Cli({"--records", url, "plan", plan}).exit_code, 0);
  // The server takes its time over the next label.
  ASSERT_EQ(postgres.Query("line",
                           "CREATE FUNCTION slowly() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN PERFORM pg_sleep(1); RETURN NEW; END $$;"
                           "CREATE TRIGGER slowly BEFORE INSERT ON unit_labels FOR EACH ROW "
                           "EXECUTE FUNCTION slowly(); SELECT 'slow'"),
            "slow");
  std::thread killer;
  const CliRun killed = Cli({"--records", url, "plan", plan}, [&](pid_t pid, const CliRun&) {
    if (killer.joinable()) return;
    killer = std::thread([this, pid] {
      for (int i = 0; i < 100; ++i) {
        if (postgres.Query("line",
                           "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'") ==
            "1") {
          kill(pid, SIGKILL);
          return;
        }
        std::this_thread::sleep_for(milliseconds(20));
      }
    });
  });
  killer.join();
  EXPECT_EQ(killed.exit_code, -1) << killed.err;
  postgres.Query("line", "DROP TRIGGER slowly ON unit_labels; SELECT 1");
  // The server went on with the statement and kept the label.
  for (int i = 0; i < 100 && postgres.Query("line", "SELECT count(*) FROM unit_labels") != "2";
       ++i) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_EQ(Cli({"--records", url, "plan", plan}).exit_code, 0);
  EXPECT_EQ(RecordedUnits(), (std::vector<std::string>{"VT 200 \"A\"-0001", "VT 200 \"A\"-0003"}));
  EXPECT_EQ(postgres.Query("line",
                           "SELECT string_agg(label, ', ' ORDER BY number) FROM "
                           "unit_labels"),
            "VT 200 \"A\"-0001, VT 200 \"A\"-0002, VT 200 \"A\"-0003");
}

}  // namespace
}  // namespace volmar::testing
