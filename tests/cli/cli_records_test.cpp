// volmar50-cli's records: what each run leaves in the station's file and on
// the line's server, with processes side by side, a run killed in the middle
// and a server that goes away.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "records/sqlite_store.h"
#include "tests/records/shared_server.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/sample_record.h"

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

TEST_F(CliRecords, RecordsCarryTheirSlotAndAreListedBySlot) {
  {
    records::SqliteStore store(RecordsPath());
    int minute = 0;
    for (const auto& [unit, slot] :
         std::vector<std::pair<std::string, std::optional<records::SlotFacts>>>{
             {"U-1", records::SlotFacts{"jig 1", 1}},
             {"U-2", records::SlotFacts{"jig, \"2\"", 2}},
             {"U-3", std::nullopt},
             {"U-4", records::SlotFacts{"jig 1", 1}}}) {
      records::Record r = SampleRecord(unit, ++minute);
      r.slot = slot;
      store.Put(r);
    }
  }
  const auto units = [this](std::vector<std::string> args) {
    std::vector<std::string> found;
    for (const nlohmann::json& r : Records(std::move(args))) found.push_back(r["unit"]);
    return found;
  };
  EXPECT_EQ(units({"--slot", "jig 1"}), (std::vector<std::string>{"U-1", "U-4"}));
  EXPECT_EQ(units({"--slot", "jig 1", "--last", "1"}), std::vector<std::string>{"U-4"});
  EXPECT_EQ(units({"--slot", "jig 1", "--unit", "U-1"}), std::vector<std::string>{"U-1"});
  EXPECT_EQ(units({"--slot", "jig"}), std::vector<std::string>{});

  const auto all = Records();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1]["slot"], nlohmann::json::parse(R"({"name":"jig, \"2\"","index":2})"));
  EXPECT_EQ(all[2]["slot"], nullptr);

  const CliRun csv = RunCli({"records", "--csv"});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  const auto rows = Lines(csv.out);
  ASSERT_EQ(rows.size(), 5u) << csv.out;
  const auto ending = [](const std::string& row, const std::string& end) {
    return row.size() >= end.size() && row.compare(row.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(ending(rows[0], ",plan_steps,slot_name,slot_index\r")) << rows[0];
  EXPECT_TRUE(ending(rows[1], ",,,,,jig 1,1\r")) << rows[1];
  EXPECT_TRUE(ending(rows[2], ",,,,,\"jig, \"\"2\"\"\",2\r")) << rows[2];
  EXPECT_TRUE(ending(rows[3], ",,,,,,\r")) << rows[3];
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

TEST_F(CliRecords, PendingListsWhatWaitsInThisStationsFileWithOrWithoutAServer) {
  // No server listens there: the records wait on the station.
  const std::string down = "postgresql:///volmar?host=" + ScratchPath("no-server");
  ASSERT_EQ(
      Cli({"--records", down, "--address", "1-2", "--unit", "P-{address}", "version"}).exit_code,
      0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"records", "--pending", "--json"},
        std::vector<std::string>{"--records", down, "records", "--pending", "--json"}}) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
    EXPECT_EQ(nlohmann::json::parse(lines[0])["unit"], "P-1");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["unit"], "P-2");
    EXPECT_EQ(run.err, "2 records wait to be forwarded\n");
  }
}

// volmar50-cli as a user whose rights stop at a file's mode, even under
// root: the child is spawned from a thread that can no longer override them.
CliRun RunCliWithoutFileOverride(const std::vector<std::string>& args) {
  CliRun run;
  std::thread([&] {
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    run = RunCli(args);
  }).join();
  return run;
}

TEST_F(CliRecords, RecordsAndReportReadAStoreInAFolderThatCannotBeWritten) {
  ASSERT_EQ(Cli({"--unit", "U-1", "version"}).exit_code, 0);
  const std::string folder = std::filesystem::path(RecordsPath()).parent_path().string();
  const std::string before = FileBytes(RecordsPath());
  chmod(RecordsPath().c_str(), 0444);
  chmod(folder.c_str(), 0555);
  const CliRun listed = RunCliWithoutFileOverride({"records", "--json"});
  const CliRun report = RunCliWithoutFileOverride({"report", "U-1"});
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  ASSERT_EQ(Lines(listed.out).size(), 1u) << listed.out << listed.err;
  EXPECT_EQ(nlohmann::json::parse(listed.out)["unit"], "U-1");
  EXPECT_EQ(report.exit_code, 1) << report.err;
  EXPECT_EQ(report.out, "U-1: no programming that passed is recorded\n");
  EXPECT_EQ(FileBytes(RecordsPath()), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(CliRecords, AReportJudgesByTheLatestProgramming) {
  namespace procedure = records::procedure;
  {
    records::SqliteStore store(RecordsPath());
    store.Put(SampleRecord("U-1", 0, procedure::kProgram));
    int minute = 0;
    for (const char* test : records::FactoryTests()) store.Put(SampleRecord("U-1", ++minute, test));
  }
  const std::string programmed =
      "U-1: programmed 2026-12-16T08:%1:00 on line2-jig4 with /srv/firmware/v3.12.qtn (SHA-256 " +
      std::string(64, 'a') + ")\n";
  const auto at = [&programmed](const char* minute) {
    std::string line = programmed;
    return line.replace(line.find("%1"), 2, minute);
  };
  CliRun run = RunCli({"report", "U-1"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Lines(run.out).back(), "passed every factory test since its programming");

  {
    records::SqliteStore store(RecordsPath());
    store.Put(SampleRecord("U-1", 10, procedure::kProgram, records::RecordOutcome::Failed));
  }
  run = RunCli({"report", "U-1"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(run.out, at("10") + "its latest programming did not pass: failed\n");
  run = RunCli({"report", "U-1", "--json"});
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["passed"], false);
  EXPECT_EQ(json["programming"], "failed");
  EXPECT_EQ(json["firmware"]["whole_size"], 65664);
}

// Lines of terminals, each run by a process of its own at once.
class StationsAtOnce : public ::testing::Test {
 protected:
  StationsAtOnce(size_t stations, uint8_t terminals) : terminals_(terminals) {
    // Ten terminals on each line; the runs ask the first `terminals`.
    for (size_t i = 0; i < stations; ++i) {
      lines.push_back(std::make_unique<sim::PtyServer>(
          std::initializer_list<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
    runs.resize(stations);
  }
  void SetUp() override {
    UseDataFolder("data");
    setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
    for (auto& line : lines) ASSERT_TRUE(line->ok());
  }
  // The records go to `name` in the scratch folder from now on.
  void UseDataFolder(const std::string& name) {
    setenv("XDG_DATA_HOME", scratch.Path(name).c_str(), 1);
  }
  // Runs every station at once, each with `args` after its port and range.
  void RunAll(const std::vector<std::string>& args) {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < lines.size(); ++i) {
      threads.emplace_back([this, i, &args] {
        std::vector<std::string> all = {"--port", lines[i]->MainPath(), "--address",
                                        "1-" + std::to_string(terminals_)};
        all.insert(all.end(), args.begin(), args.end());
        runs[i] = RunCli(all);
      });
    }
    for (std::thread& t : threads) t.join();
    for (const CliRun& run : runs) EXPECT_EQ(run.exit_code, 0) << run.err;
  }
  // Each port and address once among `records`.
  void ExpectEachRunOnce(const std::vector<nlohmann::json>& records) {
    std::set<std::string> uuids;
    std::set<std::pair<std::string, int>> runs_seen;
    for (const auto& r : records) {
      uuids.insert(r["uuid"].get<std::string>());
      runs_seen.insert({r["port_device"].get<std::string>(), r["address"].get<int>()});
    }
    const size_t all = lines.size() * terminals_;
    EXPECT_EQ(records.size(), all);
    EXPECT_EQ(uuids.size(), all);
    EXPECT_EQ(runs_seen.size(), all);
  }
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
  std::vector<std::unique_ptr<sim::PtyServer>> lines;
  std::vector<CliRun> runs;

 private:
  uint8_t terminals_;
};

// Four lines of five terminals.
class FourStations : public StationsAtOnce {
 protected:
  FourStations() : StationsAtOnce(4, 5) {}
};

// Eight lines of ten terminals, each round into a file that does not exist
// yet: the eight processes create, migrate and open it at the same moment.
class EightStations : public StationsAtOnce {
 protected:
  EightStations() : StationsAtOnce(8, 10) {}
};

TEST_F(EightStations, CreatingTheFileAtOnceKeepsEveryRecordOfEveryRound) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string data = "round" + std::to_string(round);
    UseDataFolder(data);
    // Half the rounds find the file there already, empty (as `touch` leaves
    // it): it is made in place rather than beside.
    if (round % 2 == 1) {
      std::filesystem::create_directories(scratch.Path(data + "/volmar50"));
      std::ofstream(scratch.Path(data + "/volmar50/records.sqlite"));
    }
    // Asked to record: a run whose record cannot be kept exits 3.
    RunAll({"--unit", "U-{address}", "version"});
    ExpectEachRunOnce(Records());
  }
}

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
        const auto results = std::count(so_far.out.begin(), so_far.out.end(), '\n');
        if (!stopped && results >= 5) stopped = SharedServer().Stop();
        if (stopped && !started && results >= 12) started = SharedServer().Start();
      });
  ASSERT_TRUE(stopped && started) << run.out;
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // All of them reached the server at last: nothing is said to wait.
  EXPECT_EQ(run.err.find("records wait for the server"), std::string::npos) << run.err;
  EXPECT_EQ(SharedServer().Query("twentyterminals",
                                 "SELECT count(*) || '/' || count(DISTINCT uuid) || '/' || "
                                 "count(DISTINCT address) FROM records"),
            "20/20/20");
  EXPECT_EQ(Lines(RunCli({"records", "--pending"}).out).size(), 1u);
}

// --- Unit labels: printable text at entry; older files shown escaped ---------

constexpr const char* kUsageEnd =
    "Usage: volmar50-cli [OPTIONS] SUBCOMMAND\nRun with --help for more information.\n";

struct LabelCase {
  const char* name;
  std::string label;
  std::string refused;  // the reason after "--unit: "; empty when it is taken
};

TEST_F(CliRecords, ALabelIsPrintableUtf8TextOrRefusedBeforeAnythingIsSent) {
  const LabelCase cases[] = {
      {"ASCII", "JIG-7", ""},
      {"Turkish",
       "\xC3\x87"
       "A\xC4\x9ER\xC4\xB0-\xC4\xB1\xC5\x9F\xC4\xB1k",
       ""},                                       // ÇAĞRİ-ışık
      {"CJK", "\xE6\xA9\x9F\xE5\x8F\xB0-1", ""},  // 機台-1
      {"invalid UTF-8", "JIG-\xFF", "JIG-\\xFF is not UTF-8 text (the bytes shown as \\xNN)"},
      {"cut short", "JIG-\xC4", "JIG-\\xC4 is not UTF-8 text (the bytes shown as \\xNN)"},
      {"ESC", "JIG\x1B[2J", "JIG\\x1B[2J holds a control character (shown as \\xNN)"},
      {"CR", "JIG\r7", "JIG\\x0D7 holds a control character (shown as \\xNN)"},
      {"TAB", "JIG\t7", "JIG\\x097 holds a control character (shown as \\xNN)"},
      {"DEL", "JIG7\x7F", "JIG7\\x7F holds a control character (shown as \\xNN)"},
      {"C1 CSI",
       "JIG\xC2\x9B"
       "2J",
       "JIG\\xC2\\x9B2J holds a control character (shown as \\xNN)"},
      {"empty", "", "an empty label names no unit; leave --unit out for runs without one"},
  };
  size_t kept = 0;
  for (const LabelCase& c : cases) {
    const size_t sent_before = Payloads().size();
    const CliRun run = Cli({"--unit", c.label, "version"});
    if (c.refused.empty()) {
      EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
      EXPECT_GT(Payloads().size(), sent_before) << c.name;
      ++kept;
      const auto records = Records();
      ASSERT_EQ(records.size(), kept) << c.name;
      EXPECT_EQ(records.back()["unit"], c.label) << c.name;
      continue;
    }
    EXPECT_EQ(run.exit_code, 3) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.err, "volmar50-cli: --unit: " + c.refused + "\n" + kUsageEnd) << c.name;
    EXPECT_EQ(Payloads().size(), sent_before) << c.name;
    EXPECT_EQ(Records().size(), kept) << c.name;
  }
}

TEST_F(CliRecords, OneLabelWithoutItsAddressOverSeveralTerminalsIsRefused) {
  const CliRun run = Cli({"--address", "1-2", "--unit", "JIG", "version"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            std::string("volmar50-cli: --unit: JIG would label the 2 terminals of 1-2 alike, but "
                        "a label names one unit: put {address} in it\n") +
                kUsageEnd);
  EXPECT_TRUE(Payloads().empty());
  // One terminal, named as a range or not, takes a label of its own.
  EXPECT_EQ(Cli({"--address", "2-2", "--unit", "JIG", "version"}).exit_code, 0);
  EXPECT_EQ(Cli({"--address", "1", "--unit", "JIG", "version"}).exit_code, 0);
}

// The labels an older program let through, as a file of records holds them.
class OlderLabels : public CliRecords {
 protected:
  struct Label {
    std::string stored;
    std::string shown;
  };
  static std::vector<Label> Labels() {
    return {
        {"JIG-7", "JIG-7"},
        {"\xC3\x87"
         "A\xC4\x9ER\xC4\xB0-\xC4\xB1\xC5\x9F",
         "\xC3\x87"
         "A\xC4\x9ER\xC4\xB0-\xC4\xB1\xC5\x9F"},
        {"\xE6\xA9\x9F\xE5\x8F\xB0\xE4\xB8\x80\xE5\x8F\xB7",
         "\xE6\xA9\x9F\xE5\x8F\xB0\xE4\xB8\x80\xE5\x8F\xB7"},
        {"e\xCC\x81-JIG", "e\xCC\x81-JIG"},  // é as e and a combining accent
        {"JIG\xFF", "JIG\\xFF"},
        {"JIG\x1B[2J", "JIG\\x1B[2J"},
        {"A\rB", "A\\x0DB"},
        {"A\tB", "A\\x09B"},
        {"A\x7F", "A\\x7F"},
        {"A\xC2\x9B", "A\\xC2\\x9B"},
        {"", ""},
        {"A\\B", "A\\\\B"},
    };
  }
  static std::string Uuid(size_t i) {
    const std::string number = std::to_string(i);
    return "00000000-0000-4000-8000-" + std::string(12 - number.size(), '0') + number;
  }
  // Minute i after 2027-01-15 08:00 UTC.
  static int64_t Started(size_t i) { return 1'800'000'000'000'000 + int64_t(i) * 60'000'000; }

  void SetUp() override {
    CliRecords::SetUp();
    const std::vector<Label> labels = Labels();
    {
      records::SqliteStore store(RecordsPath());
      for (size_t i = 0; i < labels.size(); ++i) {
        records::Record r;
        r.uuid = Uuid(i);
        r.address = static_cast<uint8_t>(i + 1);
        r.version = "V3.2";
        r.procedure = records::procedure::kNvramTest;
        r.outcome = records::RecordOutcome::Passed;
        r.started_us = Started(i);
        r.ended_us = Started(i) + 812'000;
        r.duration_ms = 812;
        r.station = "jig1";
        r.login = "tester";
        r.program_version = "10.0";
        r.baud = 57600;
        store.Put(r);
      }
    }
    // The labels go in as an older program wrote them: bytes bound as text.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(RecordsPath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE records SET unit = ?1 WHERE uuid = ?2", -1, &update,
                                 nullptr),
              SQLITE_OK);
    for (size_t i = 0; i < labels.size(); ++i) {
      const std::string uuid = Uuid(i);
      sqlite3_bind_text(update, 1, labels[i].stored.data(), int(labels[i].stored.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_text(update, 2, uuid.c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
      sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
  }
};

TEST_F(OlderLabels, TheTableShowsThemEscapedInColumnsAlignedByDisplayWidth) {
  const CliRun table = RunCli({"records"});
  EXPECT_EQ(table.exit_code, 0) << table.err;
  // Column by column as a terminal draws it: 機 takes two cells, the
  // combining accent none.
  EXPECT_EQ(
      table.out,
      "started (UTC)        unit        address  procedure   result  ms   station  version\n"
      "2027-01-15T08:00:00  JIG-7       1        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:01:00  ÇAĞRİ-ış    2        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:02:00  機台一号    3        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:03:00  e\xCC\x81-JIG       4        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:04:00  JIG\\xFF     5        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:05:00  JIG\\x1B[2J  6        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:06:00  A\\x0DB      7        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:07:00  A\\x09B      8        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:08:00  A\\x7F       9        nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:09:00  A\\xC2\\x9B   10       nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:10:00              11       nvram-test  passed  812  jig1     V3.2\n"
      "2027-01-15T08:11:00  A\\\\B        12       nvram-test  passed  812  jig1     V3.2\n");
}

TEST_F(OlderLabels, JsonAndCsvExportThemEscapedTheSameWayAsValidUtf8) {
  const std::vector<Label> labels = Labels();
  const CliRun json = RunCli({"records", "--json"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  const std::vector<std::string> objects = Lines(json.out);
  ASSERT_EQ(objects.size(), labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    // The parser refuses text that is not UTF-8.
    const nlohmann::json object = nlohmann::json::parse(objects[i]);
    EXPECT_EQ(object["unit"], labels[i].shown) << i;
    EXPECT_EQ(objects[i].rfind("{\"uuid\":\"" + Uuid(i) + "\",\"unit\":" +
                                   nlohmann::json(labels[i].shown).dump() + ",\"address\":",
                               0),
              0u)
        << objects[i];
  }

  const CliRun csv = RunCli({"records", "--csv"});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  const std::vector<std::string> rows = Lines(csv.out);
  ASSERT_EQ(rows.size(), labels.size() + 1);
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(rows[i + 1].rfind(Uuid(i) + "," + labels[i].shown + "," + std::to_string(i + 1) +
                                    ",V3.2,nvram-test,passed,[],",
                                0),
              0u)
        << rows[i + 1];
  }
  // Nothing of the stored bytes but the rows' own CRLF ends.
  for (const std::string* out : {&json.out, &csv.out}) {
    EXPECT_EQ(out->find_first_of(std::string("\x1B\x7F\xFF\t", 4)), std::string::npos);
    EXPECT_EQ(out->find("\xC2\x9B"), std::string::npos);
  }
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\r'), std::ptrdiff_t(rows.size()));
}

TEST_F(OlderLabels, LastListsTheNewestRecordsTheFilterWantsOldestFirst) {
  const auto uuids = [this](std::vector<std::string> args) {
    std::vector<std::string> found;
    for (const nlohmann::json& r : Records(std::move(args))) found.push_back(r["uuid"]);
    return found;
  };
  EXPECT_EQ(uuids({"--last", "3"}), (std::vector<std::string>{Uuid(9), Uuid(10), Uuid(11)}));
  EXPECT_EQ(uuids({"--last", "2", "--address", "5"}), std::vector<std::string>{Uuid(4)});
  EXPECT_EQ(uuids({"--last", "12", "--until", "2027-01-15T08:02"}),
            (std::vector<std::string>{Uuid(0), Uuid(1)}));
  EXPECT_EQ(uuids({"--last", "100"}).size(), Labels().size());
  EXPECT_EQ(Lines(RunCli({"records", "--last", "1"}).out).size(), 2u);
}

}  // namespace
}  // namespace volmar::testing
