// volmar50-cli's records: what each run leaves in the station's file and on
// the line's server, with processes side by side, a run killed in the middle
// and a server that goes away.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "tests/records/shared_server.h"
#include "tests/support/cli_fixture.h"

namespace volmar::testing {
namespace {

// Runs the program with recording switched on, then reads the records back through its own records
// subcommand, so writing and reading are tested together. CliRecords covers one line with two
// terminals, FourStations four lines served by four processes at once, and TwentyTerminals one
// long range during which the database server is stopped and started. The records land in a local
// file, and with a server URL on the server too. Tests that must interfere with a run do so from a
// callback, which is given the process id and the output so far.
constexpr uint8_t kVersionQuery = 99;
constexpr uint8_t kNvramWrite = 108;

// Reads in binary so that the comparison is exact. A file that cannot be opened gives an empty
// string, not an error.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CliRecords : public CliFixture {
 protected:
  // Recording is switched on for the runs of this class. It changes what is on the wire: a step
  // other than version is then preceded by a version query for its record.
  CliRecords() : CliFixture({1, 2}) { record = true; }

  // Puts the subcommand first and the filters after it, then parses one JSON object per line of
  // output. It goes through RunCli and talks to no terminal, so it adds nothing to Payloads. A
  // failed exit code is reported but does not stop the test.
  std::vector<nlohmann::json> Records(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "records");
    args.push_back("--json");
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<nlohmann::json> objects;
    for (const std::string& line : Lines(run.out)) objects.push_back(nlohmann::json::parse(line));
    return objects;
  }

  // Reduces each payload to its command byte. The list covers all runs of the test so far, and
  // at() throws on an empty payload where operator[] would be undefined.
  std::vector<uint8_t> Commands() {
    std::vector<uint8_t> commands;
    for (const Bytes& payload : Payloads()) commands.push_back(payload.at(0));
    return commands;
  }
};

TEST_F(CliRecords, EachRunIsRecordedWithItsUnitAndTheVersionAskedOnceBefore) {
  const CliRun run =
      Cli({"--baud", "57600", "--address", "1-2", "--unit", "JIG-{address}", "nvram-test"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // For each terminal one version query, then two requests with command 108, the write and the
  // read-back. The query is not repeated between them, and terminal 1 is finished before terminal
  // 2 is asked.
  EXPECT_EQ(Commands(), (std::vector<uint8_t>{kVersionQuery, kNvramWrite, kNvramWrite,
                                              kVersionQuery, kNvramWrite, kNvramWrite}));
  const auto records = Records();
  // Must be fatal, as the loop indexes both records. They are expected in the order of the run,
  // address 1 first, with {address} in the unit replaced by each terminal's own number.
  ASSERT_EQ(records.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const nlohmann::json& r = records[static_cast<size_t>(i)];
    EXPECT_EQ(r["unit"], "JIG-" + std::to_string(i + 1));
    EXPECT_EQ(r["address"], i + 1);
    EXPECT_EQ(r["version"], "QTN VOLMAR TERMINAL V3.12 2026");
    EXPECT_EQ(r["procedure"], "nvram-test");
    EXPECT_EQ(r["outcome"], "passed");
    EXPECT_EQ(r["messages"], nlohmann::json::array({"NVRAM Test Tamam!"}));
    EXPECT_EQ(r["port_device"], server->MainPath());
    EXPECT_EQ(r["baud"], 57600);
    EXPECT_EQ(r["program_version"], "10.0");
    EXPECT_EQ(r["file"], nullptr);
    EXPECT_TRUE(r["ended"].is_string());
  }
  // A version step records the version it was told, and asks only once.
  const CliRun version = Cli({"--address", "2", "version"});
  EXPECT_EQ(version.exit_code, 0) << version.err;
  // Six commands came from the first run, so the version step added exactly one: its own query
  // also serves the record.
  EXPECT_EQ(Commands().size(), 7u);
  const auto asked = Records({"--procedure", "version"});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["version"], "QTN VOLMAR TERMINAL V3.12 2026");
  // Without --unit the record is still kept, with an empty unit.
  EXPECT_EQ(asked[0]["unit"], "");
}

TEST_F(CliRecords, RecordsAreListedByTheirFiltersAsATableAndCsv) {
  ASSERT_EQ(Cli({"--address", "1-2", "--unit", "JIG-{address}", "version"}).exit_code, 0);
  const CliRun table = RunCli({"records", "--unit", "JIG-2"});
  EXPECT_EQ(table.exit_code, 0) << table.err;
  const auto lines = Lines(table.out);
  // One header and one row: the filter dropped the record of JIG-1, which the same run had made.
  ASSERT_EQ(lines.size(), 2u) << table.out;
  EXPECT_EQ(lines[0].substr(0, 46), "started (UTC)        unit   address  procedure");
  EXPECT_NE(lines[1].find("  JIG-2  2        version    passed"), std::string::npos) << lines[1];

  const CliRun csv = RunCli({"records", "--address", "1", "--csv"});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  const auto rows = Lines(csv.out);
  ASSERT_EQ(rows.size(), 2u) << csv.out;
  EXPECT_EQ(rows[0].substr(0, 40), "uuid,unit,address,version,procedure,outc");
  EXPECT_NE(rows[1].find(",JIG-1,1,QTN VOLMAR TERMINAL V3.12 2026,version,passed,"),
            std::string::npos)
      << rows[1];

  // The filters are tried from both sides: an outcome that did not occur and a closed range in the
  // past give nothing, while the same start date without an end gives both records.
  EXPECT_EQ(Records({"--outcome", "failed"}).size(), 0u);
  EXPECT_EQ(Records({"--since", "2000-01-01", "--until", "2000-01-02"}).size(), 0u);
  EXPECT_EQ(Records({"--since", "2000-01-01"}).size(), 2u);

  const CliRun report = RunCli({"report", "JIG-1"});
  // JIG-1 has a record, but of a version step only. That is not enough for a report, so the exit
  // code is 1, with the reason on stdout.
  EXPECT_EQ(report.exit_code, 1);
  EXPECT_EQ(report.out, "JIG-1: no programming that passed is recorded\n");
}

TEST_F(CliRecords, AskedRecordsThatCannotBeKeptSendNothingAndExitWith3) {
  // No run has created the folder yet, so it is made here; otherwise the stream below could not
  // create its file.
  std::filesystem::create_directories(std::filesystem::path(RecordsPath()).parent_path());
  std::ofstream(RecordsPath(), std::ios::binary) << std::string(4096, 'x');
  // Kept to show at the end that none of the three runs repaired, replaced or extended a file that
  // is no database.
  const std::string before = FileBytes(RecordsPath());

  // Naming a unit counts as asking for a record, so a file that cannot be used ends the run before
  // anything is sent.
  const CliRun asked = Cli({"--unit", "U-1", "nvram-test"});
  EXPECT_EQ(asked.exit_code, 3);
  EXPECT_EQ(asked.err, "volmar50-cli: records cannot be kept: " + RecordsPath() +
                           ": not a records database, or damaged (file is not a database)\n");
  EXPECT_TRUE(Payloads().empty());

  const CliRun with_password = Cli({"--records", "postgresql://volmar:s3cret@h/db", "version"});
  EXPECT_EQ(with_password.exit_code, 3);
  // The message repeats the URL without the password it was given, so the password does not end up
  // on the screen or in a log.
  EXPECT_EQ(with_password.err,
            "volmar50-cli: records cannot be kept: postgresql://volmar@h/db: the server URL "
            "carries a password; put it in ~/.pgpass\n");
  EXPECT_TRUE(Payloads().empty());

  // Not asked for by name: the run goes on and says why it keeps no record.
  const CliRun by_default = Cli({"version"});
  EXPECT_EQ(by_default.exit_code, 0);
  EXPECT_EQ(by_default.err.find("volmar50-cli: records cannot be kept: " + RecordsPath()), 0u)
      << by_default.err;
  // Payloads add up over the three runs, so this single query belongs to the last one and shows
  // again that the first two sent nothing.
  EXPECT_EQ(Commands(), std::vector<uint8_t>{kVersionQuery});
  EXPECT_EQ(FileBytes(RecordsPath()), before);
}

TEST_F(CliRecords, AProgrammingKilledInTheMiddleIsInterruptedOnTheNextStart) {
  const std::string image = MakeFile("v3.12.qtn", Bytes(65536, 0x5A));
  bool killed = false;
  const CliRun run =
      Cli({"--unit", "U-9", "program", image}, [&killed](pid_t pid, const CliRun& so_far) {
        // Killed once the first tenth of the blocks is through.
        if (!killed && so_far.err.find("program: 10%") != std::string::npos) {
          // SIGKILL cannot be caught, so the process gets no chance to write anything as it dies.
          // A record found afterwards must have been written while the programming was still
          // running.
          kill(pid, SIGKILL);
          killed = true;
        }
      });
  // Checked first: had the run finished before the signal, the checks below would be about a
  // different case.
  ASSERT_TRUE(killed) << run.err;
  EXPECT_EQ(run.exit_code, -1);
  // This call is itself the next start of the program. The record left open is now listed as
  // interrupted, with no end time because none was ever known.
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["unit"], "U-9");
  EXPECT_EQ(records[0]["procedure"], "program");
  EXPECT_EQ(records[0]["outcome"], "interrupted");
  EXPECT_EQ(records[0]["ended"], nullptr);
  EXPECT_EQ(Records({"--outcome", "interrupted"}).size(), 1u);
}

// Four lines of five terminals, each run by a process of its own at once.
class FourStations : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child processes inherit these variables, so all four work on the same records file
    // inside the scratch folder. They are set before any thread exists, since setenv is not safe
    // next to threads that read the environment.
    setenv("XDG_DATA_HOME", scratch.Path("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
    for (auto& line : lines) {
      line = std::make_unique<sim::PtyServer>(std::initializer_list<uint8_t>{1, 2, 3, 4, 5});
      // A fatal failure in SetUp keeps the test body from running, so no test uses a line that did
      // not open.
      ASSERT_TRUE(line->ok());
    }
  }
  // Runs the four at once, each with `args` after its port.
  void RunAll(const std::vector<std::string>& args) {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Each thread writes only its own element of runs, so no lock is needed. Capturing args by
      // reference is sound because the threads are joined before RunAll returns.
      threads.emplace_back([this, i, &args] {
        std::vector<std::string> all = {"--port", lines[i]->MainPath(), "--address", "1-5"};
        all.insert(all.end(), args.begin(), args.end());
        runs[i] = RunCli(all);
      });
    }
    for (std::thread& t : threads) t.join();
    for (const CliRun& run : runs) EXPECT_EQ(run.exit_code, 0) << run.err;
  }
  // Each port and address once among `records`.
  void ExpectEachRunOnce(const std::vector<nlohmann::json>& records) {
    // Four lines of five terminals make 20 runs, and three counts are needed to prove it. If one
    // record were lost and another doubled, the total would still be 20, but the pairs of port and
    // address would be only 19.
    std::set<std::string> uuids;
    std::set<std::pair<std::string, int>> runs_seen;
    for (const auto& r : records) {
      uuids.insert(r["uuid"].get<std::string>());
      runs_seen.insert({r["port_device"].get<std::string>(), r["address"].get<int>()});
    }
    EXPECT_EQ(records.size(), 20u);
    EXPECT_EQ(uuids.size(), 20u);
    EXPECT_EQ(runs_seen.size(), 20u);
  }
  // Here the caller's arguments come before the subcommand, because --records is given ahead of
  // it, as in RunAll.
  std::vector<nlohmann::json> Records(std::vector<std::string> args = {}) {
    args.push_back("records");
    args.push_back("--json");
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<nlohmann::json> objects;
    for (const std::string& line : Lines(run.out)) objects.push_back(nlohmann::json::parse(line));
    return objects;
  }
  ScratchFolder scratch;
  std::array<std::unique_ptr<sim::PtyServer>, 4> lines;
  std::array<CliRun, 4> runs;
};

TEST_F(FourStations, RecordingAtOnceIntoOneFileLosesAndDoublesNothing) {
  RunAll({"version"});
  ExpectEachRunOnce(Records());
}

TEST_F(FourStations, RecordingAtOnceIntoPostgresqlLosesAndDoublesNothing) {
  ASSERT_TRUE(SharedServer().ok());
  // The test uses a database name of its own, so records of other tests cannot disturb the count
  // of 20.
  const std::string url = SharedServer().Url("fourstations");
  RunAll({"--records", url, "version"});
  // The records are read twice, from the server and then without --records from the local file:
  // recording to a server must leave the local file complete as well.
  ExpectEachRunOnce(Records({"--records", url}));
  ExpectEachRunOnce(Records());
  // Nothing waits: the table's header alone.
  EXPECT_EQ(Lines(RunCli({"records", "--pending"}).out).size(), 1u);
}

class TwentyTerminals : public CliFixture {
 protected:
  TwentyTerminals()
      : CliFixture({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
    record = true;
  }
};

TEST_F(TwentyTerminals, TheServerStoppedInTheMiddleOfTheRangeHoldsEveryRecordOnce) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("twentyterminals");
  bool stopped = false;
  bool started = false;
  const CliRun run =
      Cli({"--records", url, "--address", "1-20", "version"}, [&](pid_t, const CliRun& so_far) {
        // Each terminal's result is one line on stdout, so the newlines count the terminals done.
        const auto results = std::count(so_far.out.begin(), so_far.out.end(), '\n');
        // The server goes down once 5 results are seen and comes back at 12, so the runs between
        // them find no server. The flags take the return value of Stop and Start, so a call that
        // failed is tried again at the next output, and Start waits for a successful Stop.
        if (!stopped && results >= 5) stopped = SharedServer().Stop();
        if (stopped && !started && results >= 12) started = SharedServer().Start();
      });
  ASSERT_TRUE(stopped && started) << run.out;
  // The outage does not count against the run: the terminals all passed, and only stderr says that
  // records are waiting.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("records wait for the server"), std::string::npos) << run.err;
  // Compares all rows, distinct uuids and distinct addresses. Records that waited must arrive, and
  // a record sent again after the restart must not become a second row.
  EXPECT_EQ(SharedServer().Query("twentyterminals",
                                 "SELECT count(*) || '/' || count(DISTINCT uuid) || '/' || "
                                 "count(DISTINCT address) FROM records"),
            "20/20/20");
  // Only the table's header is left, so the waiting records were handed over before the run ended.
  EXPECT_EQ(Lines(RunCli({"records", "--pending"}).out).size(), 1u);
}

}  // namespace
}  // namespace volmar::testing
