// The station's records forwarded to a PostgreSQL server the test starts:
// each record there exactly once, whatever the server did meanwhile.
#include <gtest/gtest.h>

#include <set>

#include "records/forwarder.h"
#include "records/recorder.h"
#include "tests/records/shared_server.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

using records::Record;

class Forwarding : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SharedServer().ok());
    static int count = 0;
    database = "forwarding" + std::to_string(++count);
    url = SharedServer().Url(database);
  }
  std::string ServerCount() {
    return SharedServer().Query(database,
                                "SELECT count(*) || '/' || count(DISTINCT uuid) || '/' "
                                "|| count(ended_utc) FROM records");
  }
  ScratchFolder scratch;
  std::string database;
  std::string url;
};

TEST_F(Forwarding, EachWaitingRecordGoesOnceAndAgainWhenItChanged) {
  records::SqliteStore local(scratch.Path("records.sqlite"));
  records::PostgresStore server(url);
  const Record finished = SampleRecord("U-1", 0);
  local.Start(AsStarted(finished));
  local.Put(SampleRecord("U-2", 1));
  EXPECT_EQ(local.CountPending(), 2u);

  records::ForwardResult result = records::ForwardPending(local, server);
  EXPECT_EQ(result.forwarded, 2u);
  EXPECT_EQ(result.waiting, 0u);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(ServerCount(), "2/2/1");
  EXPECT_EQ(records::ForwardPending(local, server).forwarded, 0u);

  // Completed after it went: it waits again, and the server takes the end.
  local.Complete(finished);
  EXPECT_EQ(local.CountPending(), 1u);
  result = records::ForwardPending(local, server);
  EXPECT_EQ(result.forwarded, 1u);
  EXPECT_EQ(ServerCount(), "2/2/2");
  records::RecordFilter unit;
  unit.unit = "U-1";
  EXPECT_EQ(server.Find(unit), std::vector{finished});
}

TEST_F(Forwarding, ARecordWrittenWhileItWasOnItsWayWaitsOn) {
  records::SqliteStore local(scratch.Path("records.sqlite"));
  const Record finished = SampleRecord("U-1", 0);
  local.Start(AsStarted(finished));
  const auto read = local.Pending(10);
  local.Complete(finished);
  local.MarkForwarded(read);
  EXPECT_EQ(local.CountPending(), 1u);
  EXPECT_EQ(local.Pending(10).at(0).record, finished);
}

TEST_F(Forwarding, AServerThatStoppedGetsEveryRecordOnceWhenItIsBack) {
  auto recorder = std::make_unique<records::Recorder>(
      std::make_unique<records::SqliteStore>(scratch.Path("records.sqlite")),
      records::Station{"jig", "tester", "10.0"}, url);
  for (int i = 0; i < 5; ++i) recorder->local().Put(SampleRecord("U", i));
  EXPECT_EQ(recorder->Forward().forwarded, 5u);

  ASSERT_TRUE(SharedServer().Stop());
  for (int i = 5; i < 12; ++i) recorder->local().Put(SampleRecord("U", i));
  const records::ForwardResult down = recorder->Forward();
  EXPECT_EQ(down.forwarded, 0u);
  EXPECT_EQ(down.waiting, 7u);
  EXPECT_NE(down.error.find(recorder->ServerName() + ": "), std::string::npos) << down.error;
  // Tried again with the server still down.
  EXPECT_EQ(recorder->Forward().waiting, 7u);

  ASSERT_TRUE(SharedServer().Start());
  const records::ForwardResult back = recorder->Forward();
  EXPECT_EQ(back.forwarded, 7u);
  EXPECT_EQ(back.waiting, 0u);
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(ServerCount(), "12/12/12");
}

TEST_F(Forwarding, AServerOfANewerSchemaIsRefusedAndLeftAlone) {
  { records::PostgresStore server(url); }
  SharedServer().Query(database, "UPDATE schema_version SET version = 9 RETURNING version");
  try {
    records::PostgresStore server(url);
    ADD_FAILURE() << "a newer schema was taken";
  } catch (const records::RecordStoreError& error) {
    EXPECT_EQ(error.kind(), records::RecordStoreError::Kind::NewerSchema);
    EXPECT_EQ(error.reason(), "written by a newer program (schema 9, this program knows up to 1)");
  }
  EXPECT_EQ(SharedServer().Query(database, "SELECT version FROM schema_version"), "9");
}

TEST(ServerUrl, MessagesNeverShowThePassword) {
  const struct {
    const char* url;
    const char* shown;
    bool has_password;
  } cases[] = {
      {"postgresql://volmar:s3cret@records.example:5433/line2",
       "postgresql://volmar@records.example:5433/line2", true},
      {"postgresql://volmar@records.example/line2", "postgresql://volmar@records.example/line2",
       false},
      {"postgresql:///line2?host=/run/pg&password=s3cret", "postgresql:///line2?host=/run/pg",
       true},
      {"host=records.example dbname=line2 password=s3cret", "postgresql://records.example/line2",
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(records::UrlForMessages(c.url), c.shown) << c.url;
    EXPECT_EQ(records::UrlHasPassword(c.url), c.has_password) << c.url;
  }
}

TEST(ServerUrl, AnUnreachableServerIsNamedWithoutItsPassword) {
  try {
    records::PostgresStore server("postgresql://volmar:s3cret@/line2?host=/nonexistent-folder");
    ADD_FAILURE() << "connected to nothing";
  } catch (const records::RecordStoreError& error) {
    EXPECT_EQ(error.kind(), records::RecordStoreError::Kind::Unreachable);
    EXPECT_EQ(error.store(), "postgresql://volmar@/line2?host=/nonexistent-folder");
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace volmar::testing
