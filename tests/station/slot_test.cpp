// Slots against simulated terminals behind pseudo-terminals, on real time:
// what a slot tells of its run, the record it keeps before the first
// request, a refused port, a stop after the block in flight, and eight
// slots at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/port/lock_file.h"
#include "plans/plan_file.h"
#include "plans/plan_json.h"
#include "records/sqlite_store.h"
#include "sim/pty_server.h"
#include "station/slot.h"
#include "tests/plans/plan_texts.h"
#include "tests/support/bytes.h"
#include "tests/support/fake_serial_tree.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

// A station::Slot is driven through a whole run and judged from three sides: the calls it makes to
// its observer, the payloads that reached the simulated terminal, and the records left in the
// database. A test starts a PtyServer, sets the terminal's inputs, builds the plan, and constructs
// the slot with work, setup and a Log. Start begins a unit and WaitIdle must return before the
// result is read. With the plan used here, inputs of 3 pass the fixture step and 1 fails it.
constexpr uint8_t kVersionQuery = 99;
constexpr uint8_t kOutputs = 51;

// Hands the terminal's bytes on unchanged, which is enough for the plain ASCII version text
// compared here.
std::string Utf8(std::string_view bytes) {
  return std::string(bytes);
}

// Writes down what the slot tells, one line per call.
class Log final : public station::SlotObserver {
 public:
  // The parts are joined by single spaces, so a run without a plan name shows two spaces in a row.
  void RunStarted(const station::RunStart& start) override {
    Add("run " + start.unit + " " + start.procedure + " " + start.plan + " " +
        std::to_string(start.steps));
  }
  // The index counts from 0 and the line from 1, hence "step 1/2" for index 0.
  void StepStarted(const station::StepStart& step) override {
    Add("step " + std::to_string(step.index + 1) + "/" + std::to_string(step.count) + " " +
        step.name);
  }
  void AttemptEnded(const station::StepStart& step, const plans::AttemptResult& attempt) override {
    std::string line = "attempt " + step.name + " " + plans::OutcomeName(attempt.outcome);
    for (const plans::MeasurementResult& m : attempt.measurements) {
      line += " " + m.name + "=" + plans::ValueText(m.value) + (m.passed ? " pass" : " fail");
    }
    Add(line);
    // Called after Add has released the mutex, so the hook may read the log itself. It runs inside
    // the slot's own call, which means that whatever it does happens before the slot goes on to
    // the next step.
    if (on_attempt) on_attempt();
  }
  void Message(std::string_view text) override { Add("message " + std::string(text)); }
  void ConnectionChanged(const ConnectionState& state) override {
    Add(std::string(state.connection == Connection::Gone ? "gone " : "there ") + state.device);
  }
  void RunEnded(const station::RunEnd& end) override {
    // Both lists change under one lock, so a reader never finds an end without its line. Add
    // cannot be used here, since it would lock the same mutex a second time.
    std::lock_guard lock(mutex_);
    ends_.push_back(end);
    lines_.push_back("end " +
                     std::string(end.tested ? plans::OutcomeName(end.verdict) : "untested") + " " +
                     std::to_string(static_cast<int>(end.exit_code)));
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Needs a run that has ended: back() on an empty vector is undefined, so call it after WaitIdle.
  station::RunEnd last_end() {
    std::lock_guard lock(mutex_);
    return ends_.back();
  }
  // Read without the lock, so it is set before Start. Left empty, it is skipped.
  std::function<void()> on_attempt;

 private:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  // Guards lines_ and ends_, which the slot's calls fill and the test reads as copies.
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<station::RunEnd> ends_;
};

// Keeps the plan, its pinned files, the lock folder and the database of one test. The slots are
// locals of the test bodies and so are gone before these members, which they point into.
class SlotTest : public ::testing::Test {
 protected:
  SlotTest() { std::filesystem::create_directory(scratch_.Path("locks")); }

  // A plan of the scratch folder: the version, and the fixture's I/O.
  void MakePlan(const std::string& steps = std::string(kVersionStep) + kFixtureStep) {
    const std::string text = std::string(kPlanHead) + steps;
    const std::string path = scratch_.MakeFile("plan.toml", Bytes(text.begin(), text.end()));
    // std::get throws if the plan was refused. The files are pinned from plan_, so the plan has to
    // be stored first.
    plan_ = std::get<plans::Plan>(plans::ReadPlanFile(path));
    files_ =
        std::make_unique<plans::PinnedFiles>(std::get<plans::PinnedFiles>(plans::PinFiles(plan_)));
  }

  // The work holds plain pointers into the fixture. MakePlan has to run first, or files is null,
  // and must not run again while a slot uses them.
  station::SlotWork PlanWork() const {
    station::SlotWork work;
    work.plan = &plan_;
    work.files = files_.get();
    return work;
  }

  // With record set, a run may not go ahead without its record. Locks and database both lie in the
  // scratch folder, so tests do not meet each other's files.
  station::SlotSetup Setup(bool record = true) const {
    station::SlotSetup setup;
    setup.host.lock_directory = scratch_.Path("locks");
    setup.terminal_text = Utf8;
    if (record) {
      records::RecorderOptions options;
      options.database_path = DatabasePath();
      options.local_only = true;
      options.config.station = "line2";
      setup.records = options;
      setup.record_required = true;
    }
    return setup;
  }

  std::string DatabasePath() const { return scratch_.Path("records.sqlite"); }

  std::vector<records::Record> Records() const {
    records::SqliteStore store(DatabasePath(), records::SqliteStore::Access::Read);
    return store.Find({});
  }

  // Lively values are switched off first, as they would otherwise move the inputs away from the
  // value set here.
  static void SetInputs(sim::PtyServer& server, uint8_t value) {
    server.WithLine([value, &server](sim::SimulatedLine& line) {
      line.terminal(1).SetLively(false, server.NowUs());
      line.terminal(1).state().inputs = value;
    });
  }
  // The payloads are copied inside WithLine, so the result does not refer to a line that is still
  // in use by the server.
  static std::vector<Bytes> Payloads(sim::PtyServer& server) {
    return server.WithLine([](sim::SimulatedLine& line) {
      std::vector<Bytes> all;
      for (const auto& request : line.Requests()) all.push_back(request.payload);
      return all;
    });
  }

  ScratchFolder scratch_;
  plans::Plan plan_;
  std::unique_ptr<plans::PinnedFiles> files_;
};

TEST_F(SlotTest, RunsAPlanTellingEachStepAndAttemptAndRecordsTheUnitOnce) {
  sim::PtyServer server;
  ASSERT_TRUE(server.ok());
  SetInputs(server, 3);
  MakePlan();
  Log log;
  {
    // The inner scope ends the slot before the records are read.
    station::Slot slot({server.MainPath(), "jig 1", 1}, PlanWork(), Setup(), log);
    ASSERT_TRUE(slot.Start("VT-1"));
    slot.WaitIdle();
  }
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "run VT-1 plan VT-200 final 2",
                             "step 1/2 Version",
                             "attempt Version passed version=QTN VOLMAR TERMINAL V3.12 2026 pass",
                             "step 2/2 Fixture I/O",
                             "attempt Fixture I/O passed inputs=3 pass",
                             "end passed 0",
                         }));
  const std::vector<records::Record> records = Records();
  // One record for the unit, although the plan has two steps.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].unit, "VT-1");
  EXPECT_EQ(records[0].procedure, "plan");
  EXPECT_EQ(records[0].outcome, records::RecordOutcome::Passed);
  EXPECT_EQ(records[0].version, "QTN VOLMAR TERMINAL V3.12 2026");
  EXPECT_EQ(records[0].slot, (records::SlotFacts{"jig 1", 1}));
}

TEST_F(SlotTest, AFailedStepIsNamedAndTheExitCodeIsTheCommandLines) {
  sim::PtyServer server;
  ASSERT_TRUE(server.ok());
  SetInputs(server, 1);
  MakePlan();
  Log log;
  station::Slot slot({server.MainPath(), "1", 1}, PlanWork(), Setup(false), log);
  ASSERT_TRUE(slot.Start("VT-1"));
  slot.WaitIdle();
  const station::RunEnd end = log.last_end();
  EXPECT_TRUE(end.tested);
  EXPECT_EQ(end.verdict, ProcedureOutcome::Failed);
  EXPECT_EQ(end.exit_code, station::ExitCode::kFailed);
  // Counted from 0, so 1 is the second step.
  EXPECT_EQ(end.failing_step, 1u);
  EXPECT_EQ(end.failing_step_name, "Fixture I/O");
  // The next unit starts on the line left open.
  SetInputs(server, 3);
  ASSERT_TRUE(slot.Start("VT-2"));
  slot.WaitIdle();
  EXPECT_EQ(log.last_end().exit_code, station::ExitCode::kPassed);
  EXPECT_EQ(log.last_end().unit, "VT-2");
}

TEST_F(SlotTest, APortAnotherProgramHoldsIsRefusedWithTheHolderNamedAndNothingSent) {
  sim::PtyServer server;
  ASSERT_TRUE(server.ok());
  // Another program, named by its lock file in the slot's lock folder.
  pid_t holder = 0;
  // posix_spawnp takes pointers to non-const char, which string literals cannot give; hence the
  // arrays.
  char sleep_name[] = "sleep";
  char seconds[] = "60";
  char* const argv[] = {sleep_name, seconds, nullptr};
  ASSERT_EQ(posix_spawnp(&holder, "sleep", nullptr, nullptr, argv, environ), 0);
  char owner[16];
  // Ten columns of process id and a newline make the 11 bytes copied below; the terminating zero
  // stays out of the file. The process has to be alive during the run to count as the port's
  // holder.
  std::snprintf(owner, sizeof owner, "%10d\n", static_cast<int>(holder));
  scratch_.MakeFile("locks/" + LockFileName(server.MainPath()), Bytes(owner, owner + 11));
  MakePlan();
  Log log;
  {
    station::Slot slot({server.MainPath(), "1", 1}, PlanWork(), Setup(), log);
    ASSERT_TRUE(slot.Start("VT-1"));
    slot.WaitIdle();
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  const station::RunEnd end = log.last_end();
  EXPECT_FALSE(end.tested);
  EXPECT_EQ(end.exit_code, station::ExitCode::kUsage);
  ASSERT_TRUE(end.port_refused);
  EXPECT_EQ(end.port_refused->status.error, PortError::Busy);
  EXPECT_EQ(end.port_refused->holder, holder);
  EXPECT_EQ(end.port_refused->lock_directory, scratch_.Path("locks"));
  EXPECT_EQ(end.port_refused->lock_file, LockFileName(server.MainPath()));
  EXPECT_EQ(Payloads(server), std::vector<Bytes>{});
  // A refused port leaves no record either, even though recording was required.
  EXPECT_EQ(Records().size(), 0u);
}

TEST_F(SlotTest, ARecordThatCannotBeStartedSendsNothing) {
  sim::PtyServer server;
  ASSERT_TRUE(server.ok());
  MakePlan();
  station::SlotSetup setup = Setup();
  // A folder where the file belongs.
  setup.records->database_path = scratch_.Path("");
  Log log;
  station::Slot slot({server.MainPath(), "1", 1}, PlanWork(), setup, log);
  ASSERT_TRUE(slot.Start("VT-1"));
  slot.WaitIdle();
  const station::RunEnd end = log.last_end();
  EXPECT_FALSE(end.tested);
  // The record comes before the first request, so the run ends untested and the terminal does not
  // even see a version query.
  EXPECT_EQ(end.missing_record, station::MissingRecord::Start);
  EXPECT_EQ(end.exit_code, station::ExitCode::kUsage);
  EXPECT_NE(end.record_error, "");
  EXPECT_EQ(Payloads(server), std::vector<Bytes>{});
}

TEST_F(SlotTest, AStopEndsThePlanAfterTheExchangeInFlight) {
  sim::PtyServer server;
  ASSERT_TRUE(server.ok());
  SetInputs(server, 3);
  MakePlan();
  Log log;
  station::Slot slot({server.MainPath(), "1", 1}, PlanWork(), Setup(), log);
  // The hook needs the finished slot and must be in place before Start. It fires when the version
  // step's attempt ends, so the stop is pending before the fixture step could begin.
  log.on_attempt = [&slot] { slot.RequestStop(); };
  ASSERT_TRUE(slot.Start("VT-1"));
  slot.WaitIdle();
  const station::RunEnd end = log.last_end();
  EXPECT_EQ(end.verdict, ProcedureOutcome::Stopped);
  // A stopped run shares the exit code of one without an answer; the verdict tells the two apart.
  EXPECT_EQ(end.exit_code, station::ExitCode::kNoAnswer);
  // The record's version, then the version step: the fixture step never runs.
  EXPECT_EQ(Payloads(server), (std::vector<Bytes>{{kVersionQuery}, {kVersionQuery}}));
  const std::vector<records::Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].outcome, records::RecordOutcome::Stopped);
}

TEST_F(SlotTest, OneProcedureRunsAsItsOneStep) {
  sim::PtyServer server;
  ASSERT_TRUE(server.ok());
  Log log;
  station::SlotWork work;
  // No plan and no pinned files are given: the procedure alone is the work, and it is told and
  // recorded under its own name.
  work.procedure = plans::StepKind::NvramTest;
  work.baud = 57600;
  station::Slot slot({server.MainPath(), "1", 1}, work, Setup(), log);
  ASSERT_TRUE(slot.Start("VT-9"));
  slot.WaitIdle();
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "run VT-9 nvram-test  1");
  EXPECT_EQ(lines[1], "step 1/1 nvram-test");
  // Just the prefix is compared, so the wording of the message is free to change.
  EXPECT_EQ(lines[2].substr(0, 8), "message ");
  EXPECT_EQ(lines[3], "attempt nvram-test passed");
  EXPECT_EQ(lines[4], "end passed 0");
  const std::vector<records::Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].procedure, "nvram-test");
  EXPECT_EQ(records[0].unit, "VT-9");
}

TEST_F(SlotTest, AnAdapterGoneInTheMiddleFailsItsSlotAloneAndItsNextUnitRunsOnceItIsBack) {
  // Slot A's adapter, by its serial number in a made-up host; slot B on a
  // line of its own.
  FakeSerialTree tree;
  const FakeAdapter adapter{.usb_path = "1-2", .serial = "A1"};
  tree.AddUsb("ttyUSB0", adapter);
  // Held by pointer so that the hook can destroy it in the middle of a run, and a new one can take
  // its place later.
  auto far = std::make_unique<sim::PtyServer>();
  ASSERT_TRUE(far->ok());
  SetInputs(*far, 3);
  tree.BindTo("ttyUSB0", far->MainPath());
  tree.AddById("usb-Example_Devices_A1-if00-port0", "ttyUSB0");
  sim::PtyServer other;
  ASSERT_TRUE(other.ok());
  SetInputs(other, 3);
  MakePlan();
  station::SlotSetup setup = Setup();
  // Replaces the whole host, the lock folder chosen by Setup() included. Slot B gets a fresh setup
  // and keeps the default one.
  setup.host = tree.Host();
  Log log_a;
  Log log_b;
  station::Slot a({"usb-Example_Devices_A1-if00-port0", "A", 1}, PlanWork(), setup, log_a);
  station::Slot b({other.MainPath(), "B", 2}, PlanWork(), Setup(), log_b);
  // Unplugged once its version step has ended.
  bool unplugged = false;
  log_a.on_attempt = [&] {
    // The hook fires for later attempts as well, those of VT-A2 among them. Without the flag it
    // would take away the adapter that was plugged in again.
    if (unplugged) return;
    unplugged = true;
    tree.Remove("ttyUSB0");
    far.reset();
  };
  ASSERT_TRUE(a.Start("VT-A1"));
  ASSERT_TRUE(b.Start("VT-B1"));
  a.WaitIdle();
  b.WaitIdle();
  const station::RunEnd gone = log_a.last_end();
  EXPECT_EQ(gone.verdict, ProcedureOutcome::NoAnswer);
  EXPECT_EQ(gone.exit_code, station::ExitCode::kNoAnswer);
  // The version step had already ended, so the loss shows in the step after it.
  EXPECT_EQ(gone.failing_step_name, "Fixture I/O");
  const std::vector<std::string> told = log_a.lines();
  EXPECT_NE(std::find(told.begin(), told.end(),
                      "gone " + tree.dev() + "/serial/by-id/usb-Example_Devices_A1-if00-port0"),
            told.end())
      << ::testing::PrintToString(told);
  EXPECT_EQ(log_b.last_end().exit_code, station::ExitCode::kPassed);

  // Plugged in again: the slot's next unit runs on it, found by its serial number.
  tree.AddUsb("ttyUSB0", adapter);
  far = std::make_unique<sim::PtyServer>();
  ASSERT_TRUE(far->ok());
  // The new server brings a new terminal, whose inputs have to be set again for the fixture step
  // to pass.
  SetInputs(*far, 3);
  tree.BindTo("ttyUSB0", far->MainPath());
  // A gone adapter is looked for about once a second, as a hand replugs it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  ASSERT_TRUE(a.Start("VT-A2"));
  a.WaitIdle();
  EXPECT_EQ(log_a.last_end().exit_code, station::ExitCode::kPassed)
      << ::testing::PrintToString(log_a.lines());
  std::vector<std::string> units;
  for (const records::Record& record : Records()) units.push_back(record.unit);
  // Two slots write to one database in no fixed order, so the units are sorted before comparing.
  // VT-A1 is among them: a unit that lost its adapter is still recorded.
  std::sort(units.begin(), units.end());
  EXPECT_EQ(units, (std::vector<std::string>{"VT-A1", "VT-A2", "VT-B1"}));
}

TEST_F(SlotTest, EightSlotsRunAtOnceEachOnItsOwnLine) {
  constexpr size_t kSlots = 8;
  std::vector<std::unique_ptr<sim::PtyServer>> servers;
  for (size_t i = 0; i < kSlots; ++i) {
    servers.push_back(std::make_unique<sim::PtyServer>());
    ASSERT_TRUE(servers.back()->ok());
    SetInputs(*servers.back(), 3);
  }
  // The fifth unit has a stuck input bit: it fails alone.
  SetInputs(*servers[4], 1);
  MakePlan();
  // A Log holds a mutex and cannot be moved, so the vector gets its full size at once and must not
  // grow. The slots keep using these logs, which are declared outside their scope.
  std::vector<Log> logs(kSlots);
  {
    std::vector<std::unique_ptr<station::Slot>> slots;
    for (size_t i = 0; i < kSlots; ++i) {
      const auto index = static_cast<unsigned>(i + 1);
      slots.push_back(std::make_unique<station::Slot>(
          station::SlotEntry{servers[i]->MainPath(), std::to_string(index), index}, PlanWork(),
          Setup(), logs[i]));
    }
    // Every slot is started before the first wait; waiting inside this loop would run them one
    // after another.
    for (size_t i = 0; i < kSlots; ++i) ASSERT_TRUE(slots[i]->Start("VT-" + std::to_string(i)));
    for (auto& slot : slots) slot->WaitIdle();
  }
  for (size_t i = 0; i < kSlots; ++i) {
    EXPECT_EQ(logs[i].last_end().exit_code,
              i == 4 ? station::ExitCode::kFailed : station::ExitCode::kPassed)
        << i;
    // Payload 0 is the version query for the record, 1 the version step, and 2 the fixture step's
    // outputs command: '3' is 0x33 and its check byte 0xFF - 0x33 = 0xCC. The failing unit got it
    // too, as its fault lies in the inputs read afterwards.
    EXPECT_EQ(Payloads(*servers[i]).at(2), (Bytes{kOutputs, '3', 0xFF - '3'})) << i;
  }
  std::vector<std::string> units;
  for (const records::Record& record : Records()) units.push_back(record.unit);
  std::sort(units.begin(), units.end());
  // Units are named from 0 here while slots are numbered from 1. The failed VT-4 has its record
  // like the rest.
  EXPECT_EQ(units, (std::vector<std::string>{"VT-0", "VT-1", "VT-2", "VT-3", "VT-4", "VT-5", "VT-6",
                                             "VT-7"}));
}

}  // namespace
}  // namespace volmar::testing
