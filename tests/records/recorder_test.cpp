// A procedure run under a record, on virtual time: what the record holds,
// and that it was committed before the procedure's first request.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "procedures/firmware_programming.h"
#include "procedures/nvram_check.h"
#include "procedures/pattern_random.h"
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
  EXPECT_EQ(run.error, "");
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
  EXPECT_EQ(r.uuid.size(), 36u);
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
  EXPECT_EQ(r.file->size, 3u);
  EXPECT_EQ(r.file->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(r.retried_blocks, 2u);
  EXPECT_EQ(r.messages, run.result.text.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{run.result.text});
}

TEST_F(Recording, AStoreThatFailsLetsTheRunGoOnAndSaysWhy) {
  records::Recorder broken(std::make_unique<records::SqliteStore>(ScratchPath("other.sqlite")),
                           records::Station{"s", "l", "v"});
  // Another program spoils the file under the open store.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(ScratchPath("other.sqlite").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "DROP TABLE records", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  PatternRandom random{};
  const records::RecordedRun run =
      broken.Run(Facts(records::procedure::kNvramTest), link, op,
                 [&](Operator& recording) { return RunNvramTest(link, recording, random); });
  EXPECT_EQ(run.result.outcome, ProcedureOutcome::Passed);
  EXPECT_EQ(op.messages, std::vector<std::string>{"NVRAM Test Tamam!"});
  EXPECT_NE(run.error.find(ScratchPath("other.sqlite") + ": "), std::string::npos) << run.error;
}

}  // namespace
}  // namespace volmar::testing
