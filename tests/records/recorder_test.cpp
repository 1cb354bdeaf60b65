// A procedure run under a record, on virtual time: what the record holds,
// that it was committed before the procedure's first request, the
// procedure's own time, what was sent of a file, and a store that fails at
// the start or at the end.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/nvram_check.h"
#include "procedures/pattern_random.h"
#include "procedures/version_query.h"
#include "records/recorder.h"
#include "tests/support/procedure_fixture.h"

namespace volmar::testing {
namespace {

using records::RecordOutcome;

class Recording : public ProcedureFixture {
 protected:
  Recording()
      : recorder(std::make_unique<records::SqliteStore>(ScratchPath("records.sqlite")),
                 records::Station{"line2-jig4", "tester", "10.0"}) {
    recorder.set_utc_clock([this] { return kMidnight + static_cast<int64_t>(clock.NowUs()); });
  }

  records::RunFacts Facts(const char* procedure) {
    return {"UNIT-7",
            1,
            "QTN VOLMAR TERMINAL V3.12 2026",
            procedure,
            "/dev/ttyUSB0",
            "ftdi_sio 0403:6001",
            57600};
  }

  static constexpr int64_t kMidnight = 1'797'379'200'000'000;  // 2026-12-17T00:00:00Z
  records::Recorder recorder;
};

TEST_F(Recording, ARunIsRecordedWithItsFactsBoxesAndTimes) {
  PatternRandom random{};
  const uint64_t start = clock.NowUs();
  const records::RecordedRun run =
      recorder.Run(Facts(records::procedure::kNvramTest), link, op,
                   [&](Operator& recording) { return RunNvramTest(link, recording, random); });
  const uint64_t end = clock.NowUs();
  EXPECT_FALSE(run.start_error);
  EXPECT_FALSE(run.end_error);
  EXPECT_EQ(run.result.outcome, ProcedureOutcome::Passed);
  // The operator still saw the box.
  EXPECT_EQ(op.messages, std::vector<std::string>{"NVRAM Test Tamam!"});

  const auto stored = recorder.local().Find({});
  ASSERT_EQ(stored, std::vector{run.record});
  const records::Record& r = stored.front();
  EXPECT_EQ(r.unit, "UNIT-7");
  EXPECT_EQ(r.address, 1);
  EXPECT_EQ(r.version, "QTN VOLMAR TERMINAL V3.12 2026");
  EXPECT_EQ(r.procedure, "nvram-test");
  EXPECT_EQ(r.outcome, RecordOutcome::Passed);
  EXPECT_EQ(r.messages, std::vector<std::string>{"NVRAM Test Tamam!"});
  EXPECT_EQ(r.started_us, kMidnight + static_cast<int64_t>(start));
  EXPECT_EQ(r.ended_us, kMidnight + static_cast<int64_t>(end));
  EXPECT_EQ(r.duration_ms, static_cast<int64_t>((end - start) / 1000));
  EXPECT_EQ(r.station, "line2-jig4");
  EXPECT_EQ(r.login, "tester");
  EXPECT_EQ(r.program_version, "10.0");
  EXPECT_EQ(r.port_device, "/dev/ttyUSB0");
  EXPECT_EQ(r.port_adapter, "ftdi_sio 0403:6001");
  EXPECT_EQ(r.baud, 57600u);
  EXPECT_EQ(r.file, std::nullopt);
  EXPECT_EQ(r.slot, std::nullopt);
  EXPECT_EQ(r.uuid.size(), 36u);
}

TEST_F(Recording, ARunOnAStationsSlotRecordsItsNameAndIndexFromItsStart) {
  records::RunFacts facts = Facts(records::procedure::kVersion);
  facts.slot = records::SlotFacts{"jig 3", 3};
  std::optional<records::SlotFacts> at_start;
  facts.started = [&](const records::Record& record) { at_start = record.slot; };
  const records::RecordedRun run = recorder.Run(facts, link, op, [&](Operator&) {
    EXPECT_EQ(recorder.local().Find({.slot = "jig 3"}).size(), 1u);
    return ProcedureResult{};
  });
  EXPECT_EQ(at_start, facts.slot);
  EXPECT_EQ(recorder.local().Find({.slot = "jig 3"}), std::vector{run.record});
}

TEST_F(Recording, TheRecordIsCommittedBeforeTheFirstRequestAndShowsInterruptedUntilTheEnd) {
  std::vector<records::Record> seen_at_first_request;
  op.on_request = [&] {
    if (line.Requests().empty() && seen_at_first_request.empty()) {
      // Another connection, as the next start after a crash would open it.
      records::SqliteStore other(ScratchPath("records.sqlite"));
      seen_at_first_request = other.Find({});
    }
  };
  PatternRandom random{};
  recorder.Run(Facts(records::procedure::kNvramTest), link, op,
               [&](Operator& recording) { return RunNvramTest(link, recording, random); });
  ASSERT_EQ(seen_at_first_request.size(), 1u);
  EXPECT_EQ(seen_at_first_request[0].outcome, RecordOutcome::Interrupted);
  EXPECT_EQ(seen_at_first_request[0].ended_us, std::nullopt);
}

// The caller learns that the run is under way with the record in the store,
// before anything is sent; a cancelled dialog leaves nothing to tell.
TEST_F(Recording, TheStartIsToldOnceTheRecordIsCommittedBeforeTheFirstRequest) {
  std::vector<std::string> told;
  std::vector<records::Record> stored_when_told;
  records::RunFacts facts = Facts(records::procedure::kNvramTest);
  facts.started = [&](const records::Record& record) {
    told.push_back(record.uuid);
    stored_when_told = records::SqliteStore(ScratchPath("records.sqlite")).Find({});
    EXPECT_TRUE(line.Requests().empty());
  };
  PatternRandom random{};
  const records::RecordedRun run = recorder.Run(
      facts, link, op, [&](Operator& recording) { return RunNvramTest(link, recording, random); });
  EXPECT_EQ(told, std::vector{run.record.uuid});
  ASSERT_EQ(stored_when_told.size(), 1u);
  EXPECT_EQ(stored_when_told[0].uuid, run.record.uuid);
  EXPECT_EQ(stored_when_told[0].outcome, RecordOutcome::Interrupted);

  op.files = {""};
  facts.procedure = records::procedure::kProgram;
  recorder.Run(facts, link, op,
               [&](Operator& recording) { return ProgramFirmware(link, recording); });
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(Recording, ProgrammingRecordsTheFileAndTheBlocksThatTookASecondAttempt) {
  // "abc": its SHA-256 is the standard's first example.
  op.files = {MakeFile("v3.12.qtn", {'a', 'b', 'c'})};
  // The 1st and the 3rd block go unanswered once; the rest answer at once.
  int requests = 0;
  op.on_request = [&] {
    ++requests;
    if (requests == 2 || requests == 5) terminal.faults().no_answer.Times(1);
  };
  const records::RecordedRun run =
      recorder.Run(Facts(records::procedure::kProgram), link, op,
                   [&](Operator& recording) { return ProgramFirmware(link, recording); });
  EXPECT_EQ(run.result.outcome, ProcedureOutcome::Passed);
  const records::Record r = recorder.local().Find({}).at(0);
  ASSERT_TRUE(r.file);
  EXPECT_EQ(r.file->name, ScratchPath("v3.12.qtn"));
  // What the blocks carried: 0x1800 to 0xF03F of the image, erased (0xFF)
  // past the file's end, with the CRC of an erased program area, 0x4181, in
  // place of 0xF000 and 0xF001.
  EXPECT_EQ(r.file->size, 55'360u);
  EXPECT_EQ(r.file->sha256, "7a94d95ae3573bf994082aa64288178a61fdc34511361edd2fa513b1306b808e");
  EXPECT_EQ(r.file->whole_size, 3u);
  EXPECT_EQ(r.retried_blocks, 2u);
  EXPECT_EQ(r.messages, run.result.text.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{run.result.text});
}

TEST_F(Recording, AnEepromDownloadRecordsTheBytesItSentBesideTheFilesOwnSize) {
  op.files = {MakeFile("big.prn", Counting(65536))};
  const records::RecordedRun run =
      recorder.Run(Facts(records::procedure::kEeprom), link, op,
                   [&](Operator& recording) { return DownloadToEeprom(link, recording); });
  EXPECT_EQ(run.result.outcome, ProcedureOutcome::Passed);
  EXPECT_EQ(PayloadsOf(17).size(), 512u);  // memory block writes
  const records::Record r = recorder.local().Find({}).at(0);
  ASSERT_TRUE(r.file);
  // The first 32,768 bytes: sha256sum of `head -c 32768 big.prn`.
  EXPECT_EQ(*r.file,
            (records::SentFile{ScratchPath("big.prn"), 32'768,
                               "09fed9cbfb98b6ab0f3e8ff63b7b1f9b0e07d58b225295c78fdc023cc4985a72",
                               65'536}));
}

TEST_F(Recording, ACancelledFileDialogLeavesNoRecordAndAFileThatCannotBeOpenedIsAFailure) {
  op.files = {""};
  const records::RecordedRun cancelled =
      recorder.Run(Facts(records::procedure::kProgram), link, op,
                   [&](Operator& recording) { return ProgramFirmware(link, recording); });
  EXPECT_EQ(cancelled.result.outcome, ProcedureOutcome::NoFile);
  EXPECT_FALSE(cancelled.held_back);
  EXPECT_TRUE(recorder.local().Find({}).empty());

  op.files = {ScratchPath("missing.qtn")};
  recorder.Run(Facts(records::procedure::kProgram), link, op,
               [&](Operator& recording) { return ProgramFirmware(link, recording); });
  const auto stored = recorder.local().Find({});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].outcome, RecordOutcome::FileError);
  EXPECT_EQ(stored[0].messages, std::vector<std::string>{"Dosya Hata!"});
  EXPECT_EQ(stored[0].file, (records::SentFile{.name = ScratchPath("missing.qtn")}));
  EXPECT_EQ(stored[0].duration_ms, 0);
  EXPECT_TRUE(line.Requests().empty());
}

// The operator's time in a box is not the procedure's: the NVRAM test's
// two exchanges at 57,600 baud take 2 x 50 ms of reply wait and 4.498 ms of
// their frames' line time, whether its box stands open for 5 s or not.
TEST_F(Recording, TheDurationIsTheProceduresOwnTimeWithoutItsBoxes) {
  PatternRandom random{};
  const auto nvram = [&](Operator& recording) { return RunNvramTest(link, recording, random); };
  const records::RecordedRun quick =
      recorder.Run(Facts(records::procedure::kNvramTest), link, op, nvram);
  op.on_message = [&](const std::string&) { clock.SleepMs(5000); };
  const records::RecordedRun slow =
      recorder.Run(Facts(records::procedure::kNvramTest), link, op, nvram);
  EXPECT_EQ(quick.record.duration_ms, 104);
  EXPECT_EQ(slow.record.duration_ms, 104);
  EXPECT_EQ(*slow.record.ended_us - slow.record.started_us, 5'104'498);
}

TEST_F(Recording, WhatRunsBeforeTheProcedureFindsTheRecordCommittedAndFillsItsVersion) {
  std::vector<records::Record> seen_before;
  const auto before = [&](records::Record& record) {
    records::SqliteStore other(ScratchPath("records.sqlite"));
    seen_before = other.Find({});
    EXPECT_TRUE(line.Requests().empty());
    QueryVersion(link, op);
    record.version = "V3.13";
  };
  PatternRandom random{};
  const records::RecordedRun run = recorder.Run(
      Facts(records::procedure::kNvramTest), link, op,
      [&](Operator& recording) { return RunNvramTest(link, recording, random); }, before);
  ASSERT_EQ(seen_before.size(), 1u);
  EXPECT_EQ(seen_before[0].outcome, RecordOutcome::Interrupted);
  const records::Record stored = recorder.local().Find({}).at(0);
  EXPECT_EQ(stored.version, "V3.13");
  EXPECT_EQ(stored.outcome, RecordOutcome::Passed);
  // The version query is not the NVRAM test's time.
  EXPECT_EQ(stored.duration_ms, 104);
  EXPECT_EQ(PayloadsOf(99).size(), 1u);
}

// Another program spoils the file under the open store.
void DropRecordsTable(const std::string& path) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "DROP TABLE records", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
}

TEST_F(Recording, ARecordThatCannotBeStartedHoldsBackARunThatRequiresIt) {
  DropRecordsTable(ScratchPath("records.sqlite"));
  PatternRandom random{};
  const auto nvram = [&](Operator& recording) { return RunNvramTest(link, recording, random); };
  records::RunFacts facts = Facts(records::procedure::kNvramTest);
  facts.required = true;
  const records::RecordedRun held = recorder.Run(facts, link, op, nvram);
  EXPECT_TRUE(held.held_back);
  ASSERT_TRUE(held.start_error);
  EXPECT_EQ(std::string(held.start_error->what()).find(ScratchPath("records.sqlite") + ": "), 0u)
      << held.start_error->what();
  EXPECT_TRUE(line.Requests().empty());
  EXPECT_TRUE(op.messages.empty());

  // A file procedure goes as far as its dialog.
  op.files = {MakeFile("a.prn", Counting(64))};
  facts.procedure = records::procedure::kEeprom;
  const records::RecordedRun download = recorder.Run(
      facts, link, op, [&](Operator& recording) { return DownloadToEeprom(link, recording); });
  EXPECT_TRUE(download.held_back);
  EXPECT_EQ(op.dialogs.size(), 1u);
  EXPECT_TRUE(line.Requests().empty());

  // Not required: the run goes on and says why it keeps no record.
  facts = Facts(records::procedure::kNvramTest);
  const records::RecordedRun unrequired = recorder.Run(facts, link, op, nvram);
  EXPECT_FALSE(unrequired.held_back);
  EXPECT_TRUE(unrequired.start_error);
  EXPECT_EQ(unrequired.result.outcome, ProcedureOutcome::Passed);
  EXPECT_EQ(op.messages, std::vector<std::string>{"NVRAM Test Tamam!"});
}

TEST_F(Recording, AnEndThatCannotBeWrittenLeavesTheRecordInterruptedAndSaysWhy) {
  // Another program makes every change of a record fail from the first
  // request on, as a full disk would.
  op.on_request = [&] {
    if (!line.Requests().empty()) return;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(ScratchPath("records.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON records"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
  };
  PatternRandom random{};
  records::RunFacts facts = Facts(records::procedure::kNvramTest);
  facts.required = true;
  const records::RecordedRun run = recorder.Run(
      facts, link, op, [&](Operator& recording) { return RunNvramTest(link, recording, random); });
  EXPECT_FALSE(run.held_back);
  EXPECT_EQ(run.result.outcome, ProcedureOutcome::Passed);
  ASSERT_TRUE(run.end_error);
  EXPECT_EQ(std::string(run.end_error->what()), ScratchPath("records.sqlite") + ": refused");
  const auto stored = recorder.local().Find({});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].outcome, RecordOutcome::Interrupted);
}

}  // namespace
}  // namespace volmar::testing
