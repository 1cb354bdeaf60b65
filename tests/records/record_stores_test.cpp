// Both stores against the same cases: an SQLite file of the test's own and a
// PostgreSQL server the test starts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "records/postgres_store.h"
#include "records/sqlite_store.h"
#include "tests/records/shared_server.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

using records::Record;
using records::RecordFilter;
using records::RecordOutcome;

struct StoreKind {
  const char* name;
  // Opens a store of its own: the file at `path`, or database `name`.
  std::function<std::unique_ptr<records::RecordStore>(const std::string& path,
                                                      const std::string& name)>
      open;
};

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

INSTANTIATE_TEST_SUITE_P(
    , RecordStores,
    ::testing::Values(StoreKind{"sqlite",
                                [](const std::string& path,
                                   const std::string&) -> std::unique_ptr<records::RecordStore> {
                                  return std::make_unique<records::SqliteStore>(path);
                                }},
                      StoreKind{"postgresql",
                                [](const std::string&, const std::string& name)
                                    -> std::unique_ptr<records::RecordStore> {
                                  if (!SharedServer().ok()) return nullptr;
                                  return std::make_unique<records::PostgresStore>(
                                      SharedServer().Url(name));
                                }}),
    [](const ::testing::TestParamInfo<StoreKind>& kind) { return kind.param.name; });

}  // namespace
}  // namespace volmar::testing
