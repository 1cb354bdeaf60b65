// volmar50-cli's records under faults of its configuration and of the line's
// server: a configuration it cannot use stops the run before anything is
// sent, a server URL that is refused is never repeated, and a server that
// stops answering adds nothing to a step and almost nothing to the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <libpq-fe.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/cli_fixture.h"
#include "tests/support/postgres_server.h"

namespace volmar::testing {
namespace {

class CliRecordFaults : public CliFixture {
 protected:
  CliRecordFaults() : CliFixture({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) { record = true; }

  std::string ConfigPath() const { return ScratchPath("config/volmar50/volmar50.conf"); }
  void WriteConfig(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(ConfigPath()).parent_path());
    std::ofstream(ConfigPath()) << text;
  }
};

TEST_F(CliRecordFaults, AConfigurationThatCannotBeUsedStopsTheRunBeforeAnythingIsSent) {
  const struct {
    const char* name;
    const char* text;  // nullptr: a folder in the file's place
    const char* reason;
  } cases[] = {
      {"a typo", "# the jig\nstattion = jig4\n", ":2: unknown key \"stattion\""},
      {"a folder", nullptr, ": Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(ConfigPath());
    if (c.text != nullptr) {
      WriteConfig(c.text);
    } else {
      std::filesystem::create_directories(ConfigPath());
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"version"}, {"--unit", "U-1", "version"}}) {
      const CliRun run = Cli(args);
      EXPECT_EQ(run.exit_code, 3);
      EXPECT_EQ(run.err, "volmar50-cli: the configuration cannot be used: " + ConfigPath() +
                             c.reason + "\n");
      EXPECT_TRUE(Payloads().empty());
      EXPECT_FALSE(std::filesystem::exists(RecordsPath()));
    }
  }
  // A run that keeps no record needs no configuration.
  record = false;
  const CliRun unrecorded = Cli({"version"});
  EXPECT_EQ(unrecorded.exit_code, 0) << unrecorded.err;
  EXPECT_EQ(Payloads().size(), 1u);
}

// libpq's own message repeats a URL it cannot read, password and all.
TEST_F(CliRecordFaults, ARefusedServerUrlIsNeverRepeated) {
  const char* const urls[] = {
      "postgresql://volmar:s3cret@[::1/line2",
      "postgresql://volmar:s3cret%zz@records/line2",
      "postgresql://volmar:s3cret@records/line2?s3cret=1",
      "mysql://volmar:s3cret@records/line2",
      "postgres://volmar:s3cret@records/line2",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--records", url, "version"},
          {"--json", "--records", url, "--unit", "U-1", "version"},
          {"--records", url, "records"}}) {
      const CliRun run = Cli(args);
      EXPECT_EQ(run.exit_code, 3);
      EXPECT_EQ((run.out + run.err).find("s3cret"), std::string::npos) << run.out << run.err;
    }
    WriteConfig(std::string("server = ") + url + "\n");
    const CliRun configured = Cli({"version"});
    EXPECT_EQ(configured.exit_code, 3);
    EXPECT_EQ((configured.out + configured.err).find("s3cret"), std::string::npos)
        << configured.err;
    std::filesystem::remove(ConfigPath());
    EXPECT_TRUE(Payloads().empty());
  }
}

// Ten procedures with the server cut off (its processes stopped), and with
// its table locked by another program: no step takes longer, the run ends
// as soon, and what waits is told once and listed.
TEST_F(CliRecordFaults, AServerThatStopsAnsweringAddsNothingToAStep) {
  PostgresServer postgres;
  ASSERT_TRUE(postgres.ok());
  const std::string url = postgres.Url();
  const auto timed = [this](const std::vector<std::string>& args, std::vector<uint64_t>* ms) {
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = Cli(args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    JsonLines(run.out, ms);
    return std::make_pair(run, std::chrono::duration_cast<std::chrono::milliseconds>(took));
  };
  const std::vector<std::string> ten = {"--json", "--address", "1-10", "version"};
  std::vector<std::string> to_server = {"--records", url};
  to_server.insert(to_server.end(), ten.begin(), ten.end());
  std::vector<uint64_t> alone_ms;
  const auto [alone, alone_took] = timed(ten, &alone_ms);
  ASSERT_EQ(alone_ms.size(), 10u);
  const uint64_t slowest_alone = *std::max_element(alone_ms.begin(), alone_ms.end());
  // The server answering takes them all, and makes its table.
  EXPECT_EQ(timed(to_server, nullptr).first.err.find("records wait"), std::string::npos);
  EXPECT_EQ(postgres.Query("volmar", "SELECT count(*) FROM records"), "20");

  PGconn* other = nullptr;
  const struct {
    const char* name;
    std::function<void()> inflict;
    std::function<void()> lift;
    const char* told;
  } faults[] = {
      {"stopped", [&] { postgres.Signal(SIGSTOP); }, [&] { postgres.Signal(SIGCONT); },
       "volmar50-cli: 10 records wait for the server: "},
      {"a locked table",
       [&] {
         other = PQconnectdb(url.c_str());
         PQclear(PQexec(other, "BEGIN; LOCK TABLE records IN ACCESS EXCLUSIVE MODE"));
       },
       [&] { PQfinish(other); }, "volmar50-cli: 20 records wait for the server: "},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    fault.inflict();
    std::vector<uint64_t> ms;
    const auto [run, took] = timed(to_server, &ms);
    fault.lift();
    ASSERT_EQ(ms.size(), 10u);
    for (const uint64_t step_ms : ms) EXPECT_LE(step_ms, slowest_alone + 30) << step_ms;
    EXPECT_LT(took, alone_took + std::chrono::milliseconds(500))
        << took.count() << " ms against " << alone_took.count() << " ms";
    const std::string told = fault.told;
    EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(told), run.err.rfind(told)) << run.err;
  }
  const CliRun pending = RunCli({"records", "--pending"});
  EXPECT_EQ(Lines(pending.out).size(), 1u + 20u) << pending.out;
}

}  // namespace
}  // namespace volmar::testing
