// Both stores against the same cases: an SQLite file of the test's own and a
// PostgreSQL server the test starts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "records/postgres_store.h"
#include "records/sqlite_store.h"
#include "tests/records/shared_server.h"
#include "tests/records/store_kinds.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

using records::Record;
using records::RecordFilter;
using records::RecordOutcome;

class RecordStores : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    const std::string unique = UniqueName();
    store = GetParam().open(scratch.Path("records.sqlite"), "stores" + unique);
    ASSERT_TRUE(store);
  }
  static std::string UniqueName() {
    static int count = 0;
    return std::to_string(++count);
  }
  ScratchFolder scratch;
  std::unique_ptr<records::RecordStore> store;
};

TEST_P(RecordStores, EachFilterPicksItsRecords) {
  Record a = SampleRecord("U-1", 1);
  Record b = SampleRecord("U-2", 2, records::procedure::kFlashTest, RecordOutcome::Failed);
  b.address = 4;
  Record c = SampleRecord("U-1", 3, records::procedure::kProgram);
  c.station = "line1-jig1";
  Record d = AsStarted(SampleRecord("U-3", 4));
  a.slot = records::SlotFacts{"jig 2", 2};
  d.slot = records::SlotFacts{"jig 1", 1};
  for (const Record& r : {c, a, d, b}) store->Put(r);

  const auto at = [](int minute) {
    return *records::ParseUtcText("2026-12-16T08:00:00Z") + int64_t{minute} * 60'000'000;
  };
  const struct {
    const char* name;
    RecordFilter filter;
    std::vector<Record> found;
  } cases[] = {
      {"all, oldest first", {}, {a, b, c, d}},
      {"unit", {.unit = "U-1"}, {a, c}},
      {"address", {.address = 4}, {b}},
      {"procedure", {.procedure = "program"}, {c}},
      {"outcome", {.outcome = RecordOutcome::Failed}, {b}},
      {"interrupted", {.outcome = RecordOutcome::Interrupted}, {d}},
      {"station", {.station = "line1-jig1"}, {c}},
      {"since", {.since_us = at(2)}, {b, c, d}},
      {"until", {.until_us = at(2)}, {a}},
      {"since and until", {.since_us = at(2), .until_us = at(4)}, {b, c}},
      {"slot", {.slot = "jig 1"}, {d}},
      {"slot and unit", {.unit = "U-1", .slot = "jig 2"}, {a}},
      {"no such slot", {.slot = ""}, {}},
      {"unit and procedure", {.unit = "U-1", .procedure = "nvram-test"}, {a}},
      {"the newest two", {.limit = 2}, {c, d}},
      {"no such unit", {.unit = "U-1' OR 1=1 --"}, {}},
  };
  for (const auto& c_ : cases) EXPECT_EQ(store->Find(c_.filter), c_.found) << c_.name;
}

TEST_P(RecordStores, PutStoresEachUuidOnceAndOnlyMovesARecordOn) {
  const Record finished = SampleRecord("U-1", 0);
  store->Put(AsStarted(finished));
  store->Put(AsStarted(finished));
  EXPECT_EQ(store->Find({}), std::vector{AsStarted(finished)});
  store->Put(finished);
  store->Put(finished);
  // A started record sent late does not undo the finished one.
  store->Put(AsStarted(finished));
  EXPECT_EQ(store->Find({}), std::vector{finished});
}

TEST_P(RecordStores, APlanRunKeepsThePlansIdentityAndEveryStepAsItEnded) {
  Record started = AsStarted(SampleRecord("U-9", 5, "plan"));
  started.plan = records::PlanFacts{"VT-200 final", "7", std::string(64, 'e'), "[]"};
  store->Put(started);
  EXPECT_EQ(store->Find({.unit = "U-9"}), std::vector{started});

  Record ended = SampleRecord("U-9", 5, "plan", RecordOutcome::Failed);
  ended.uuid = started.uuid;
  ended.plan = started.plan;
  ended.plan->steps = R"([{"step":"Version","attempts":[{"measurements":[{"value":"V3"}]}]}])";
  store->Put(ended);
  EXPECT_EQ(store->Find({.unit = "U-9"}), std::vector{ended});
  // A single procedure's record has no plan.
  store->Put(SampleRecord("U-10", 6));
  EXPECT_EQ(store->Find({.unit = "U-10"}).at(0).plan, std::nullopt);
}

TEST_P(RecordStores, ASlotsRunKeepsItsNameAndIndexAndARunOnOneLineHasNone) {
  const struct {
    const char* name;
    std::optional<records::SlotFacts> slot;
  } cases[] = {
      {"named", records::SlotFacts{"fixture 7 \"left\"", 7}},
      {"no name", records::SlotFacts{"", 1}},
      {"the last index", records::SlotFacts{"last", UINT32_MAX}},
      {"one line", std::nullopt},
  };
  for (const auto& c : cases) {
    Record r = SampleRecord(c.name, 1);
    r.slot = c.slot;
    store->Put(AsStarted(r));
    store->Put(r);
    EXPECT_EQ(store->Find({.unit = c.name}), std::vector{r}) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(, RecordStores, BothStores(), StoreKindName);

}  // namespace
}  // namespace volmar::testing

namespace volmar::testing {
namespace {

// A server database of the first schema, whose times were UTC text.
constexpr const char* kServerSchema1 =
    "CREATE TABLE schema_version (version INTEGER NOT NULL);"
    "INSERT INTO schema_version VALUES (1);"
    "CREATE TABLE records (uuid TEXT PRIMARY KEY NOT NULL, unit TEXT NOT NULL,"
    " address INTEGER NOT NULL, version TEXT NOT NULL, procedure TEXT NOT NULL,"
    " outcome TEXT NOT NULL, messages TEXT NOT NULL, started_utc TEXT NOT NULL, ended_utc TEXT,"
    " duration_ms BIGINT, station TEXT NOT NULL, login TEXT NOT NULL,"
    " program_version TEXT NOT NULL, port_device TEXT NOT NULL, port_adapter TEXT NOT NULL,"
    " baud BIGINT NOT NULL, file_name TEXT, file_size BIGINT, file_sha256 TEXT,"
    " retried_blocks INTEGER NOT NULL);"
    "CREATE INDEX records_by_started ON records (started_utc);"
    "INSERT INTO records VALUES ('0b0e5c59-0000-4000-8000-000000000001', 'U-7', 3, 'V3.12',"
    " 'nvram-test', 'passed', '[]', '2026-12-16T08:00:00.000017Z', NULL, NULL, 'jig4',"
    " 'tester', '10.0', '/dev/ttyUSB0', 'ftdi', 57600, NULL, NULL, NULL, 0);"
    "SELECT 'made'";

TEST(ServerSchema, AFirstSchemaDatabaseKeepsItsRowsAndTimesAsTimestamptzToTheMicrosecond) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("schema1");
  ASSERT_EQ(SharedServer().Query("schema1", kServerSchema1), "made");

  records::PostgresStore store(url);
  const std::vector<Record> kept = store.Find({});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].uuid, "0b0e5c59-0000-4000-8000-000000000001");
  EXPECT_EQ(kept[0].started_us, *records::ParseUtcText("2026-12-16T08:00:00.000017Z"));
  EXPECT_EQ(kept[0].ended_us, std::nullopt);
  for (const char* column : {"started_utc", "ended_utc"}) {
    EXPECT_EQ(SharedServer().Query("schema1",
                                   std::string("SELECT data_type FROM information_schema.columns "
                                               "WHERE table_name = 'records' AND column_name = '") +
                                       column + "'"),
              "timestamp with time zone")
        << column;
  }
  EXPECT_EQ(SharedServer().Query("schema1", "SELECT max(version) FROM schema_version"), "6");

  // Written and read to the microsecond, with the file's own size.
  Record programmed = SampleRecord("U-7", 5, records::procedure::kProgram);
  programmed.started_us += 999'982;
  *programmed.ended_us += 1;
  store.Put(programmed);
  EXPECT_EQ(store.Find({.since_us = programmed.started_us}), std::vector{programmed});
  EXPECT_EQ(store.Find({.until_us = programmed.started_us}), std::vector{kept[0]});
  EXPECT_EQ(SharedServer().Query("schema1",
                                 "SELECT started_utc AT TIME ZONE 'UTC' || '' FROM records "
                                 "WHERE unit = 'U-7' AND procedure = 'program'"),
            "2026-12-16 08:05:00.999999");
}

// A server database of the third schema, as the program made it before runs
// recorded their slot (its dump): one record of a version query.
constexpr const char* kServerSchema3 =
    "CREATE TABLE schema_version (version integer NOT NULL);"
    "INSERT INTO schema_version VALUES (3);"
    "CREATE TABLE records (uuid text NOT NULL, unit text NOT NULL, address integer NOT NULL,"
    " version text NOT NULL, procedure text NOT NULL, outcome text NOT NULL, messages text NOT"
    " NULL, started_utc timestamp with time zone NOT NULL, ended_utc timestamp with time zone,"
    " duration_ms bigint, station text NOT NULL, login text NOT NULL, program_version text NOT"
    " NULL, port_device text NOT NULL, port_adapter text NOT NULL, baud bigint NOT NULL, file_name"
    " text, file_size bigint, file_sha256 text, retried_blocks integer NOT NULL, file_whole_size"
    " bigint, plan_name text, plan_revision text, plan_sha256 text, plan_steps text);"
    "INSERT INTO records VALUES ('f5ee9355-8cc1-4de9-a64a-162fc82ae727', 'VT-0042', 3, '',"
    " 'version', 'no answer', '[]', '2027-01-02 04:36:15.637184+00',"
    " '2027-01-02 04:36:15.938423+00', 300, 'vm', 'root', '10.0', '/dev/pts/0', '', 57600, NULL,"
    " NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL);"
    "ALTER TABLE ONLY records ADD CONSTRAINT records_pkey PRIMARY KEY (uuid);"
    "CREATE INDEX records_by_address ON records USING btree (address, started_utc);"
    "CREATE INDEX records_by_started ON records USING btree (started_utc);"
    "CREATE INDEX records_by_unit ON records USING btree (unit, started_utc);"
    "SELECT 'made'";

TEST(ServerSchema, AThirdSchemaDatabaseKeepsItsRowsAndGainsTheSlot) {
  ASSERT_TRUE(SharedServer().ok());
  const std::string url = SharedServer().Url("schema3");
  ASSERT_EQ(SharedServer().Query("schema3", kServerSchema3), "made");

  records::PostgresStore store(url);
  EXPECT_EQ(SharedServer().Query("schema3", "SELECT max(version) FROM schema_version"), "6");
  const std::vector<Record> kept = store.Find({});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].uuid, "f5ee9355-8cc1-4de9-a64a-162fc82ae727");
  EXPECT_EQ(kept[0].unit, "VT-0042");
  EXPECT_EQ(kept[0].outcome, RecordOutcome::NoAnswer);
  EXPECT_EQ(kept[0].started_us, *records::ParseUtcText("2027-01-02T04:36:15.637184Z"));
  EXPECT_EQ(kept[0].duration_ms, 300);
  EXPECT_EQ(kept[0].slot, std::nullopt);

  Record on_slot = SampleRecord("VT-0043", 3, records::procedure::kProgram);
  on_slot.slot = records::SlotFacts{"jig 1", 1};
  store.Put(on_slot);
  EXPECT_EQ(store.Find({.slot = "jig 1"}), std::vector{on_slot});
  EXPECT_EQ(store.Find({.unit = "VT-0042"}), kept);
}

}  // namespace
}  // namespace volmar::testing
