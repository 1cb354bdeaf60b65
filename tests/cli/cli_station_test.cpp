// volmar50-cli on a station's slots, each a simulated terminal behind a
// pseudo-terminal of its own: a plan on every slot at once, a slot that
// fails alone (silent, unplugged, its file refused, its port missing),
// Ctrl+C, the records of each unit once, and the texts refused before
// anything is sent.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "tests/plans/plan_texts.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/file_contents.h"
#include "tests/support/postgres_server.h"
#include "tests/support/sqlite_write_lock.h"
#include "tests/support/unpluggable_terminal.h"

namespace volmar::testing {
namespace {

// Goes into the status override of the refused slot, which must match the request that carries the
// label file's block; with another value the plan would meet no refusal there.
constexpr uint8_t kBlockWrite = 17;

// Stands apart from CliFixture and keeps a scratch folder of its own. A test adds its slots first,
// then runs the program through Cli, which passes them all on, or through RunCli, which passes
// none.
class CliStation : public ::testing::Test {
 protected:
  // The program started later inherits both variables, so its records go to data/volmar50 and its
  // configuration is read from config/volmar50 in the scratch folder, not from the home of whoever
  // runs the tests. They must be set before the first run.
  void SetUp() override {
    setenv("XDG_DATA_HOME", scratch_.Path("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch_.Path("config").c_str(), 1);
  }

  // A slot named `name` with a terminal at `address` behind its port (none
  // at 1: the slot's terminal stays silent).
  void AddSlot(const std::string& name, uint8_t address = 1) {
    // The list's type is written out because make_unique cannot deduce a braced list.
    auto server = std::make_unique<sim::PtyServer>(std::initializer_list<uint8_t>{address});
    // A failed ASSERT leaves AddSlot alone, not the test that called it; the slot is then missing
    // from both slots_ and servers_.
    ASSERT_TRUE(server->ok());
    // Each terminal is brought to the same state before any run, so slots differ just by what a
    // test changes afterwards.
    server->WithLine([&](sim::SimulatedLine& line) {
      for (auto& [a, terminal] : line.terminals()) {
        terminal.SetLively(false, server->NowUs());
        terminal.state().inputs = 3;
      }
    });
    // The port's path has to be read before the next line moves the server away, which leaves
    // `server` null.
    slots_.push_back(server->MainPath() + "=" + name);
    servers_[name] = std::move(server);
  }
  // Adds a port with no simulated server behind it, so Server() and Payloads() cannot be used for
  // this name.
  void AddSlotAt(const std::string& port, const std::string& name) {
    slots_.push_back(port + "=" + name);
  }
  // at() throws for a name that AddSlot did not register, where operator[] would insert a null
  // pointer and return it to be dereferenced.
  sim::PtyServer& Server(const std::string& name) { return *servers_.at(name); }

  // The label file, a memory test `memory_steps` times, the version and
  // the fixture's I/O.
  std::string MakePlan(int memory_steps = 1) {
    // The label file is written first because the plan quotes its SHA-256. The plan names it
    // without a folder; both files are made in the same scratch folder.
    const Bytes labels = {'L', 'O', 'T', '1'};
    const std::string labels_path = scratch_.MakeFile("labels.prn", labels);
    std::string text = std::string(kPlanHead) +
                       "[[step]]\nname = \"Labels\"\nkind = \"eeprom\"\nfile = \"labels.prn\"\n"
                       "sha256 = \"" +
                       FileSha256(labels_path) + "\"\n";
    // The steps are numbered from 1, and the Ctrl+C test waits for the name "Memory 1". A plan has
    // three steps besides these: the default gives 4, MakePlan(3) gives 6 and MakePlan(20) gives
    // 23.
    for (int i = 1; i <= memory_steps; ++i) {
      text += "[[step]]\nname = \"Memory " + std::to_string(i) + "\"\nkind = \"flash-test\"\n";
    }
    text += std::string(kVersionStep) + kFixtureStep;
    return scratch_.MakeFile("plan.toml", Bytes(text.begin(), text.end()));
  }

  // Puts a --slot pair for each added slot ahead of `args`, which hold further options and the
  // command. The watch is called with the process id and the output so far while the program runs;
  // `err_on_terminal` gives it a terminal as stderr.
  CliRun Cli(std::vector<std::string> args, const OutputWatch& watch = {},
             bool err_on_terminal = false) {
    std::vector<std::string> all;
    // The order of slots_ is kept, and it decides each slot's index, counted from 1, and its row
    // in the summary table.
    for (const std::string& slot : slots_) all.insert(all.end(), {"--slot", slot});
    all.insert(all.end(), args.begin(), args.end());
    return RunCli(all, watch, err_on_terminal);
  }

  // The result objects of the JSON lines, by slot.
  static std::map<std::string, nlohmann::json> Results(const std::string& out) {
    // The map sorts by slot name, not by the order the slots were added or finished. A second
    // result for one slot would replace the first.
    std::map<std::string, nlohmann::json> results;
    for (const nlohmann::json& line : JsonLines(out)) {
      // Lines about a single attempt have no "ok" at their top level, so this keeps just the
      // object that closes each slot's run.
      if (!line.contains("ok")) continue;
      nlohmann::json result = line;
      results[line["slot"].get<std::string>()] = result;
    }
    return results;
  }

  // Each unit's records, as `records --json` lists them.
  std::map<std::string, std::vector<nlohmann::json>> RecordsByUnit(
      std::vector<std::string> args = {}) {
    // The command goes in front and --json behind, so {"--slot", "B"} becomes records --slot B
    // --json. RunCli is used, not Cli, so the slots of the test are not added.
    args.insert(args.begin(), "records");
    args.push_back("--json");
    const CliRun listed = RunCli(args);
    // An ASSERT cannot be used here, as it returns nothing and this function returns a value.
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    std::map<std::string, std::vector<nlohmann::json>> units;
    for (const nlohmann::json& r : JsonLines(listed.out)) {
      // operator[] starts an empty list at a unit's first record, so the length of a list tells
      // how often that unit was recorded.
      units[r["unit"].get<std::string>()].push_back(r);
    }
    return units;
  }

  // Copies out the payload of each request the slot's terminal has received so far. An empty list
  // is the proof that nothing was sent to it.
  std::vector<Bytes> Payloads(const std::string& name) {
    return Server(name).WithLine([](sim::SimulatedLine& line) {
      std::vector<Bytes> all;
      for (const auto& request : line.Requests()) all.push_back(request.payload);
      return all;
    });
  }

  // Members are destroyed in reverse order, so the servers go first and the folder with the plans
  // and records last.
  ScratchFolder scratch_;
  std::vector<std::string> slots_;
  std::map<std::string, std::unique_ptr<sim::PtyServer>> servers_;
};

TEST_F(CliStation, APlanRunsOnEverySlotAtOnceAndEachUnitIsRecordedOnce) {
  for (const char* name : {"A", "B", "C"}) AddSlot(name);
  const std::string junit = scratch_.Path("units.xml");
  // {slot} is replaced by each slot's name, which gives three different units from one option.
  const CliRun run = Cli({"--json", "--unit", "VT-{slot}", "plan", MakePlan(), "--junit", junit});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // A test suite per slot's unit, in the slots' order.
  const std::string xml = FileBytes(junit);
  size_t at = 0;
  for (const char* unit : {"VT-A", "VT-B", "VT-C"}) {
    // Each search starts at the previous match, so the suites must also be in order. Once one is
    // not found, `at` is npos and the following searches fail too.
    at = xml.find("<testsuite name=\"" + std::string(unit) + "\"", at);
    EXPECT_NE(at, std::string::npos) << unit << "\n" << xml;
  }

  size_t attempts = 0;
  for (const nlohmann::json& line : JsonLines(run.out)) {
    if (line.contains("attempt")) {
      ++attempts;
      EXPECT_EQ(line["unit"], "VT-" + line["slot"].get<std::string>());
    }
  }
  // Three slots run four steps each, and a step that passes at once has one attempt: 12 in all. A
  // retry anywhere would raise the count.
  EXPECT_EQ(attempts, 3u * 4u);
  const auto results = Results(run.out);
  ASSERT_EQ(results.size(), 3u) << run.out;
  unsigned index = 1;
  for (const auto& [slot, result] : results) {
    // The whole object is compared, so a key added or lost fails as well. index++ matches
    // slot_index because A, B and C were added in the order in which the map sorts them.
    EXPECT_EQ(result,
              nlohmann::json::parse(R"({"slot":")" + slot + R"(","slot_index":)" +
                                    std::to_string(index++) + R"(,"address":1,"unit":"VT-)" + slot +
                                    R"(","step":"plan","ok":true,"result":"passed",)"
                                    R"("message":"VT-200 final revision 7: passed",)"
                                    R"("failing_step":null})"));
  }
  // The table goes to stderr beside the JSON, in the slots' order, after a
  // plain line for each step of each slot: stderr is no terminal.
  const std::vector<std::string> err = Lines(run.err);
  for (const std::string line :
       {"A: step 1/4 Labels", "B: step 3/4 Version", "C: step 4/4 Fixture I/O"}) {
    EXPECT_EQ(std::count(err.begin(), err.end(), line), 1) << line << "\n" << run.err;
  }
  // Guards the end() - 4 below: the table is a heading and three rows.
  ASSERT_GE(err.size(), 4u) << run.err;
  const std::vector<std::string> table(err.end() - 4, err.end());
  EXPECT_EQ(table[0], "slot  unit  result      time        failing step");
  for (size_t i = 0; i < 3; ++i) {
    const std::string name(1, static_cast<char>('A' + i));
    // The first 24 characters are the columns before the time: 6 for the slot, 6 for the unit and
    // 12 for the result. The time varies, so it is skipped, and the last character is the dash of
    // a row without a failing step.
    EXPECT_EQ(table[i + 1].substr(0, 24), name + "     VT-" + name + "  passed      ");
    EXPECT_EQ(table[i + 1].back(), '-');
  }

  const auto units = RecordsByUnit();
  ASSERT_EQ(units.size(), 3u);
  for (const char* unit : {"VT-A", "VT-B", "VT-C"}) {
    ASSERT_EQ(units.at(unit).size(), 1u) << unit;
    EXPECT_EQ(units.at(unit)[0]["procedure"], "plan");
    EXPECT_EQ(units.at(unit)[0]["outcome"], "passed");
  }
  // Each record names its slot, and records --slot finds it by that name.
  EXPECT_EQ(units.at("VT-B")[0]["slot"], nlohmann::json::parse(R"({"name":"B","index":2})"));
  const auto on_b = RecordsByUnit({"--slot", "B"});
  ASSERT_EQ(on_b.size(), 1u);
  EXPECT_EQ(on_b.begin()->first, "VT-B");
}

TEST_F(CliStation, EachFaultFailsItsSlotAloneWithItsReason) {
  AddSlot("ok-1");
  AddSlot("silent", 2);  // its terminal answers at address 2 alone
  // Nothing is created at this path, so opening the port fails before there is a terminal to talk
  // to.
  AddSlotAt(scratch_.Path("ttyUSB9"), "missing");
  AddSlot("refused");
  AddSlot("ok-2");
  // The refused slot's terminal refuses the label file's block.
  Server("refused").WithLine([](sim::SimulatedLine& line) {
    // Answers the label block with status 3 in this terminal alone. count.Always() keeps the
    // refusal in force for repeated requests, so that sending the block again cannot make the step
    // pass.
    line.terminal(1).faults().status_overrides = {{kBlockWrite, std::nullopt, 3, {}}};
    line.terminal(1).faults().status_overrides[0].count.Always();
  });
  const CliRun run = Cli({"--unit", "U-{slot}", "plan", MakePlan()});
  // The highest: the missing port's 3.
  EXPECT_EQ(run.exit_code, 3) << run.err;
  const std::vector<std::string> out = Lines(run.out);
  // Guards the end() - 6 below: a heading and five rows.
  ASSERT_GE(out.size(), 6u) << run.out;
  std::vector<std::string> table(out.end() - 6, out.end());
  for (std::string& row : table) {
    // The time column, which varies, left out.
    if (row.substr(0, 4) != "slot" && row.find("not tested") == std::string::npos) {
      // 32 is the width of the columns before the time, 9 for the slot, 11 for the unit and 12 for
      // the result; the time takes the next 12. What follows moves up, so a passed row ends in its
      // dash.
      row.erase(32, 12);
    }
  }
  // The rows stand in the order the slots were added, with two passes around three different
  // faults, so neither a fault before a slot nor one after it may change its result.
  EXPECT_EQ(table, (std::vector<std::string>{
                       "slot     unit       result      time        failing step",
                       "ok-1     U-ok-1     passed      -",
                       "silent   U-silent   no answer   step 1 Labels",
                       "missing  U-missing  not tested  -           " + scratch_.Path("ttyUSB9") +
                           " cannot be opened: missing (No such file or directory)",
                       "refused  U-refused  failed      step 1 Labels: EEprom PROGRAMLANAMADI !",
                       "ok-2     U-ok-2     passed      -",
                   }))
      << run.out;
  // Every slot that could run ran the whole plan but the failed ones.
  EXPECT_EQ(Payloads("ok-1").size(), Payloads("ok-2").size());
  // The unit at the missing port leaves no record, as its run never began. The silent and the
  // refused units do leave one.
  const auto units = RecordsByUnit();
  EXPECT_EQ(units.size(), 4u);
  EXPECT_EQ(units.count("U-missing"), 0u);
}

TEST_F(CliStation, AnAdapterGoneInTheMiddleFailsItsSlotAlone) {
  AddSlot("A");
  UnpluggableTerminal adapter;
  ASSERT_TRUE(adapter.ok());
  // The slot's port belongs to the adapter, not to a PtyServer, so that it can vanish while the
  // program has it open.
  AddSlotAt(adapter.path(), "B");
  AddSlot("C");
  bool unplugged = false;
  const CliRun run =
      Cli({"--json", "--unit", "U-{slot}", "plan", MakePlan(3)}, [&](pid_t, const CliRun& so_far) {
        // The first JSON line that names B shows that its run is under way. The watch is called
        // again and again, so the flag keeps the adapter from being unplugged twice.
        if (!unplugged && so_far.out.find(R"("slot":"B")") != std::string::npos) {
          adapter.Unplug();
          unplugged = true;
        }
      });
  // Without the unplugging, the checks below would describe an ordinary run.
  ASSERT_TRUE(unplugged);
  // A slot without an answer gives 2, which wins over the 0 of the two slots that passed.
  EXPECT_EQ(run.exit_code, 2) << run.err;
  const auto results = Results(run.out);
  EXPECT_EQ(results.at("A")["result"], "passed");
  EXPECT_EQ(results.at("C")["result"], "passed");
  EXPECT_EQ(results.at("B")["result"], "no answer");
  EXPECT_NE(results.at("B")["failing_step"], nullptr);
  // The slot tells that its adapter went, by its name.
  EXPECT_NE(run.err.find("volmar50-cli: B: " + adapter.path() + " is gone"), std::string::npos)
      << run.err;
  const auto units = RecordsByUnit();
  ASSERT_EQ(units.size(), 3u);
  // The run that broke off is still recorded once and with its outcome, though its adapter never
  // came back.
  EXPECT_EQ(units.at("U-B").size(), 1u);
  EXPECT_EQ(units.at("U-B")[0]["outcome"], "no answer");
}

TEST_F(CliStation, CtrlCStopsEverySlotAfterItsBlockAndNamesTheUnitsNotFinished) {
  for (const char* name : {"A", "B", "C"}) AddSlot(name);
  bool sent = false;
  // Twenty memory steps make the plan long enough that the three slots are still busy when the
  // signal arrives.
  const CliRun run = Cli({"--json", "--unit", "U-{slot}", "plan", MakePlan(20)},
                         [&](pid_t pid, const CliRun& so_far) {
                           // Any slot's first memory step sets off the signal; the others may be
                           // at another step by then. The flag makes it a single Ctrl+C, however
                           // often the watch is called.
                           if (!sent && so_far.out.find("Memory 1") != std::string::npos) {
                             kill(pid, SIGINT);
                             sent = true;
                           }
                         });
  ASSERT_TRUE(sent);
  EXPECT_EQ(run.exit_code, 2) << run.err;
  for (const auto& [slot, result] : Results(run.out)) {
    EXPECT_EQ(result["result"], "stopped") << slot;
    EXPECT_EQ(result["message"], "Stopped by Ctrl+C: the plan ended after the exchange in flight.");
  }
  // This has to be the last line of stderr, with the units in the slots' order and not in the
  // order in which they stopped.
  EXPECT_EQ(Lines(run.err).back(),
            "volmar50-cli: stopped by Ctrl+C before these units were finished: U-A (slot A), "
            "U-B (slot B), U-C (slot C)");
  const auto units = RecordsByUnit();
  ASSERT_EQ(units.size(), 3u);
  for (const auto& [unit, records] : units) {
    // A stopped run is closed with an outcome of its own, so its record does not look like one cut
    // off.
    ASSERT_EQ(records.size(), 1u) << unit;
    EXPECT_EQ(records[0]["outcome"], "stopped");
  }
}

TEST_F(CliStation, ARecordWhoseEndIsMissingGivesFourAboveAll) {
  AddSlot("A");
  AddSlot("silent", 2);
  const std::string plan = MakePlan();
  // Leaves a records file in place before the run that is watched. Its exit code of 2 comes from
  // the silent slot.
  ASSERT_EQ(Cli({"--unit", "FIRST-{slot}", "--quiet", "version"}).exit_code, 2);
  // Declared outside the watch, so the lock outlives the call that takes it and is held until the
  // reset below.
  std::unique_ptr<WriteLock> lock;
  // Locked once the runs are under way, until they have ended.
  const CliRun run =
      Cli({"--json", "--unit", "U-{slot}", "plan", plan}, [&](pid_t, const CliRun& so_far) {
        // The moment matters: "Labels" appears once the runs have begun, so the start of U-A's
        // record is already in the file and just its end is shut out. A lock taken earlier would
        // leave no record of U-A to look at below.
        if (!lock && so_far.out.find("Labels") != std::string::npos) {
          lock = std::make_unique<WriteLock>(scratch_.Path("data/volmar50/records.sqlite"));
        }
      });
  // RunCli has returned, so the program had no chance left to write the end after the lock was
  // gone.
  lock.reset();
  // 4 wins over the 2 that the silent slot would give by itself.
  EXPECT_EQ(run.exit_code, 4) << run.err;
  // The outcomes are told all the same.
  const auto results = Results(run.out);
  // The JSON tells how the test went, passed; the table further down tells what the station can
  // prove, "no record".
  EXPECT_EQ(results.at("A")["result"], "passed");
  EXPECT_EQ(results.at("silent")["result"], "no answer");
  EXPECT_NE(run.err.find("volmar50-cli: A: the record of the run is missing: its end could not "
                         "be written: "),
            std::string::npos)
      << run.err;
  // The summary gives no pass to a unit that left no whole record.
  std::vector<std::string> rows;
  for (const std::string& line : Lines(run.err)) {
    // Progress lines of the slot begin with "A:", so "A " with the unit's label picks the summary
    // row alone.
    if (line.rfind("A ", 0) == 0 && line.find("U-A") != std::string::npos) rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 1u) << run.err;
  // The pattern must match the whole row. The duration may be any number of milliseconds, but the
  // wait for the lock must read 5 point something seconds.
  EXPECT_TRUE(std::regex_match(rows[0], std::regex("A +U-A +no record +[0-9]+ ms +the record of "
                                                   "the run is missing: its end could not be "
                                                   "written: .*: locked by another program for "
                                                   "5\\.[0-9] s")))
      << rows[0];
  const auto units = RecordsByUnit();
  // A record with a start and no end is listed as interrupted.
  EXPECT_EQ(units.at("U-A").at(0)["outcome"], "interrupted");
}

TEST_F(CliStation, ThePostgresqlServerHoldsEachUnitOnce) {
  PostgresServer server;
  ASSERT_TRUE(server.ok());
  const std::string url = server.Url("station");
  for (const char* name : {"A", "B", "C", "D"}) AddSlot(name);
  const std::string plan = MakePlan();
  // The round goes into the label, so two rounds on four slots give eight different units. With
  // one label for both rounds there would be four units with two records each.
  for (int round = 0; round < 2; ++round) {
    const CliRun run =
        Cli({"--records", url, "--unit", "R" + std::to_string(round) + "-{slot}", "plan", plan});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  const auto units = RecordsByUnit({"--records", url});
  ASSERT_EQ(units.size(), 8u);
  for (const auto& [unit, records] : units) EXPECT_EQ(records.size(), 1u) << unit;
  // Counts the rows in the database itself, past the program's own listing.
  EXPECT_EQ(server.Query("station", "SELECT count(*) FROM records"), "8");
  // Nothing waits: the table's header alone.
  EXPECT_EQ(Lines(RunCli({"records", "--pending"}).out).size(), 1u);
}

TEST_F(CliStation, EachSlotsUnitTakesItsOwnLabelFromTheServer) {
  PostgresServer server;
  ASSERT_TRUE(server.ok());
  const std::string url = server.Url("labels");
  for (const char* name : {"A", "B", "C"}) AddSlot(name);
  // The plan asks for labels with a prefix and four digits, and no --unit is given, so each unit's
  // name must come from the server.
  const std::string text =
      std::string(kPlanHead) + "[server_label]\nprefix = \"VT-\"\ndigits = 4\n" + kVersionStep;
  const std::string plan = scratch_.MakeFile("labels.toml", Bytes(text.begin(), text.end()));
  std::set<std::string> given;
  for (int round = 0; round < 2; ++round) {
    const CliRun run = Cli({"--json", "--records", url, "plan", plan});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const auto& [slot, result] : Results(run.out)) {
      // insert() reports false for a label already given, to another slot or in the round before.
      EXPECT_TRUE(given.insert(result["unit"].get<std::string>()).second) << result;
    }
  }
  // Three slots and two rounds use up 1 to 6 without a gap. Which slot got which number is left
  // open, since they ask at the same time.
  EXPECT_EQ(given, (std::set<std::string>{"VT-0001", "VT-0002", "VT-0003", "VT-0004", "VT-0005",
                                          "VT-0006"}));
  const auto units = RecordsByUnit({"--records", url});
  ASSERT_EQ(units.size(), 6u);
  for (const auto& [unit, records] : units) EXPECT_EQ(records.size(), 1u) << unit;

  // The server gone: no slot starts, and none makes a label up.
  ASSERT_TRUE(server.Stop());
  // Taken before the run without a server and compared after it: an unchanged count shows that
  // slot A's terminal received no further request.
  const size_t heard = Payloads("A").size();
  const CliRun down = Cli({"--records", url, "plan", plan});
  EXPECT_EQ(down.exit_code, 3) << down.err;
  const std::vector<std::string> out = Lines(down.out);
  // The table is the last four lines, a heading and three rows, so out[4] is slot A's row. A
  // message that broke over two lines would raise the count above 7.
  ASSERT_EQ(out.size(), 7u) << down.out;
  // The unit's column is blank, as no label was given; the 98 characters end before the part that
  // depends on the server's address.
  EXPECT_EQ(out[4].substr(0, 98),
            "A           not tested  -           the unit's label cannot be allocated by the "
            "server, so nothing");
  // The server's message of two lines stays on the table's one.
  EXPECT_NE(out[4].find("failed: No such file or directory Is the server running"),
            std::string::npos)
      << out[4];
  EXPECT_EQ(Payloads("A").size(), heard);
}

TEST_F(CliStation, SlotsTheRunCannotTakeAreRefusedBeforeAnythingIsSent) {
  AddSlot("A");
  AddSlot("B");
  const std::string a_port = Server("A").MainPath();
  const std::string plan = MakePlan();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Cli puts the two good slots ahead of each row's arguments, so a --slot here is a third one and
  // clashes with A or is refused for its name. The long name has 41 bytes, one over the limit of
  // 40.
  const std::vector<Case> cases = {
      {{"--slot", a_port + "=again", "plan", plan},
       "the slots " + a_port + "=A and " + a_port + "=again name the same port"},
      {{"--slot", "/dev/null=A", "plan", plan},
       "the slots " + a_port + "=A and /dev/null=A have the same name"},
      {{"--slot", "/dev/null=\xff", "plan", plan},
       "the slot /dev/null=\\xFF has a name that is not UTF-8 text (the bytes shown as \\xNN)"},
      {{"--slot", "/dev/null=" + std::string(41, 'n'), "plan", plan},
       "the slot /dev/null=" + std::string(41, 'n') + " has a name longer than 40 bytes"},
      {{"--unit", "VT-1", "plan", plan},
       "VT-1 would label the units of the 2 slots alike, but a label names one unit: put "
       "{slot} in it"},
      {{"watch"},
       "watch does not run on slots: they run a test plan or one procedure without --aux"},
      {{"--address", "1-2", "version"},
       "a slot tests one unit: give --address one address, not a range"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.exit_code, 3) << c.err;
    // The whole of stderr is compared: one line with the reason and nothing about a run.
    EXPECT_EQ(run.err, "volmar50-cli: " + c.err + "\n");
  }
  // Checked after the last case, so it holds for all of them together: neither terminal received a
  // single request.
  EXPECT_EQ(Payloads("A"), std::vector<Bytes>{});
  EXPECT_EQ(Payloads("B"), std::vector<Bytes>{});
}

TEST_F(CliStation, TheConfigurationsSlotLinesMakeTheStation) {
  AddSlot("left");
  AddSlot("right");
  std::filesystem::create_directories(scratch_.Path("config/volmar50"));
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the program reads it.
  std::ofstream(scratch_.Path("config/volmar50/volmar50.conf"))
      << "station = line2\nslot = " << slots_[0] << "\n# the other fixture\nslot = " << slots_[1]
      << "\n";
  // RunCli passes no --slot, so the two slots can come from nowhere but the configuration.
  const CliRun run = RunCli({"--no-record", "--json", "nvram-test"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto results = Results(run.out);
  ASSERT_EQ(results.size(), 2u) << run.out;
  EXPECT_EQ(results.at("left")["step"], "nvram-test");
  // The index follows the order of the slot lines; the comment between them takes no number.
  EXPECT_EQ(results.at("right")["slot_index"], 2);
  // --port runs on that port alone, whatever the configuration names.
  const CliRun alone =
      RunCli({"--no-record", "--json", "--port", Server("left").MainPath(), "version"});
  EXPECT_EQ(alone.exit_code, 0) << alone.err;
  // A run on one port given by --port is no slot, so its JSON has no "slot" key at all.
  EXPECT_EQ(JsonLines(alone.out).at(0).count("slot"), 0u);
}

TEST_F(CliStation, OnATerminalEachSlotHasALineThatStaysInPlace) {
  for (const char* name : {"A", "B"}) AddSlot(name);
  const CliRun run = Cli({"--no-record", "plan", MakePlan()}, {}, true);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The board is drawn again in place: up over its two lines, cleared.
  EXPECT_NE(run.err.find("\x1b[2F\x1b[J"), std::string::npos);
  // Its last drawing stays: each slot passed.
  const size_t last = run.err.rfind("\x1b[J");
  ASSERT_NE(last, std::string::npos);
  // Skips the three bytes of the clearing sequence, so just what was drawn after the last one is
  // left.
  const std::vector<std::string> board = Lines(run.err.substr(last + 3));
  ASSERT_EQ(board.size(), 2u) << run.err;
  // Compared up to the bracket, as what stands inside it is not fixed.
  EXPECT_EQ(board[0].substr(0, 11), "A  passed (");
  EXPECT_EQ(board[1].substr(0, 11), "B  passed (");
  // Nothing but the results and the table on stdout.
  EXPECT_EQ(run.out.find("\x1b"), std::string::npos);
}

}  // namespace
}  // namespace volmar::testing
