// The station's records forwarded to a PostgreSQL server the test starts:
// each record there exactly once, whatever the server did meanwhile.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "records/forwarder.h"
#include "records/recorder.h"
#include "tests/records/shared_server.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

using records::Record;
using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

milliseconds Since(SteadyClock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(SteadyClock::now() - start);
}

// Limits short enough for a test to wait them out.
constexpr records::ServerLimits kShortLimits{milliseconds(300), milliseconds(300)};
// A forwarder's last forward: a while in all, a little for a silent server.
constexpr milliseconds kBound(5000), kPatience(50);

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
  const auto forwarder = recorder->StartForwarding();
  for (int i = 0; i < 5; ++i) recorder->local().Put(SampleRecord("U", i));
  EXPECT_EQ(forwarder->Flush(kBound, kBound).error, "");
  EXPECT_EQ(ServerCount(), "5/5/5");

  ASSERT_TRUE(SharedServer().Stop());
  for (int i = 5; i < 12; ++i) recorder->local().Put(SampleRecord("U", i));
  const records::ForwardResult down = forwarder->Flush(kBound, kBound);
  EXPECT_EQ(down.forwarded, 0u);
  EXPECT_EQ(down.waiting, 7u);
  EXPECT_NE(down.error.find(recorder->ServerName() + ": "), std::string::npos) << down.error;
  // Tried again with the server still down.
  EXPECT_EQ(forwarder->Flush(kBound, kBound).waiting, 7u);

  ASSERT_TRUE(SharedServer().Start());
  const records::ForwardResult back = forwarder->Flush(kBound, kBound);
  EXPECT_EQ(back.waiting, 0u);
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(ServerCount(), "12/12/12");
}

TEST_F(Forwarding, ATextTheServerCannotTakeGoesShownAndHoldsUpNoOther) {
  records::SqliteStore local(scratch.Path("records.sqlite"));
  records::PostgresStore server(url);
  // As an older program kept them: a label that is no UTF-8, a file name
  // with a zero byte.
  Record odd = SampleRecord(std::string("JIG\xFF\\7"), 0, records::procedure::kProgram);
  odd.file->name = std::string("/srv/a\0b.qtn", 12);
  local.Put(odd);
  local.Put(SampleRecord("U-2", 1));

  const records::ForwardResult result = records::ForwardPending(local, server);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.forwarded, 2u);
  EXPECT_EQ(result.waiting, 0u);
  EXPECT_EQ(SharedServer().Query(database,
                                 "SELECT unit || ' ' || file_name FROM records"
                                 " WHERE file_name IS NOT NULL"),
            "JIG\\xFF\\\\7 /srv/a\\x00b.qtn");
  // Kept as it was on the station.
  records::RecordFilter all;
  EXPECT_EQ(local.Find(all).at(0), odd);
}

TEST_F(Forwarding, AServerOfANewerSchemaIsRefusedAndLeftAlone) {
  { records::PostgresStore server(url); }
  SharedServer().Query(database, "UPDATE schema_version SET version = 9 RETURNING version");
  try {
    records::PostgresStore server(url);
    ADD_FAILURE() << "a newer schema was taken";
  } catch (const records::RecordStoreError& error) {
    EXPECT_EQ(error.kind(), records::RecordStoreError::Kind::NewerSchema);
    EXPECT_EQ(error.reason(), "written by a newer program (schema 9, this program knows up to 6)");
  }
  EXPECT_EQ(SharedServer().Query(database, "SELECT version FROM schema_version"), "9");
}

// --- A server that stops answering ------------------------------------------

// A server of the test's own, for faults that would break the shared one.
class FaultyServer : public ::testing::Test {
 protected:
  enum class Fault { Stopped, Killed, SocketRemoved };
  void SetUp() override { Renew(); }
  void TearDown() override { server->Signal(SIGCONT); }
  void Inflict(Fault fault) {
    switch (fault) {
      case Fault::Stopped:
        server->Signal(SIGSTOP);
        break;
      case Fault::Killed:
        server->Signal(SIGKILL);
        // Gone once the socket no longer takes a connection.
        std::this_thread::sleep_for(milliseconds(100));
        break;
      case Fault::SocketRemoved:
        unlink(server->SocketPath().c_str());
        break;
    }
  }
  static const char* Name(Fault fault) {
    return fault == Fault::Stopped ? "stopped" : fault == Fault::Killed ? "killed" : "no socket";
  }
  // A fresh server: each fault breaks the one before.
  void Renew() {
    if (server) server->Signal(SIGCONT);
    server.reset();
    server = std::make_unique<PostgresServer>();
    ASSERT_TRUE(server->ok());
    url = server->Url();
  }
  ScratchFolder scratch;
  std::unique_ptr<PostgresServer> server;
  std::string url;
};

TEST_F(FaultyServer, EveryCallEndsWithinItsLimit) {
  for (const Fault fault : {Fault::Stopped, Fault::Killed, Fault::SocketRemoved}) {
    SCOPED_TRACE(Name(fault));
    records::PostgresStore connected(url, kShortLimits);
    Inflict(fault);
    // A statement: the server's answer, or the limit and a second. A
    // connection made keeps working without the socket.
    auto start = SteadyClock::now();
    if (fault == Fault::SocketRemoved) {
      EXPECT_NO_THROW(connected.Put(SampleRecord("U", 0)));
    } else {
      EXPECT_THROW(connected.Put(SampleRecord("U", 0)), records::RecordStoreError);
    }
    EXPECT_LT(Since(start), milliseconds(1300 + 200));
    // A connection: within its limit.
    start = SteadyClock::now();
    try {
      records::PostgresStore store(url, kShortLimits);
      ADD_FAILURE() << "connected";
    } catch (const records::RecordStoreError& error) {
      EXPECT_EQ(error.kind(), records::RecordStoreError::Kind::Unreachable) << error.what();
      if (fault == Fault::Stopped) {
        EXPECT_EQ(error.reason(), "no answer within 0.3 s");
      }
    }
    EXPECT_LT(Since(start), milliseconds(300 + 200));
    Renew();
  }
}

// The forwarder's end and its last forward never wait for a server that does
// not answer: its call in flight is given up, and the records wait on.
TEST_F(FaultyServer, TheForwarderEndsAtOnceWhateverTheServerDoes) {
  for (const Fault fault : {Fault::Stopped, Fault::Killed}) {
    SCOPED_TRACE(Name(fault));
    records::SqliteStore local(scratch.Path(std::string(Name(fault)) + ".sqlite"));
    auto forwarder = std::make_unique<records::Forwarder>(local.Name(), url);
    EXPECT_EQ(forwarder->Flush(kBound, kBound).error, "");
    Inflict(fault);
    local.Put(SampleRecord("U", 1));
    forwarder->Poke();
    std::this_thread::sleep_for(milliseconds(100));
    auto start = SteadyClock::now();
    const records::ForwardResult last = forwarder->Flush(kBound, kPatience);
    EXPECT_LT(Since(start), milliseconds(kPatience + milliseconds(50)));
    EXPECT_NE(last.error, "");
    start = SteadyClock::now();
    forwarder.reset();
    EXPECT_LT(Since(start), milliseconds(50));
    EXPECT_EQ(local.CountPending(), 1u);
    Renew();
  }
}

// Ended while its statement waits for a table another program holds, the
// forwarder cancels the statement: the server does not hold it either.
TEST_F(FaultyServer, EndingTheForwarderCancelsItsStatementOnTheServer) {
  records::SqliteStore local(scratch.Path("records.sqlite"));
  auto forwarder = std::make_unique<records::Forwarder>(local.Name(), url);
  EXPECT_EQ(forwarder->Flush(kBound, kBound).error, "");
  PGconn* holder = PQconnectdb(url.c_str());
  PQclear(PQexec(holder, "BEGIN; LOCK TABLE records IN ACCESS EXCLUSIVE MODE"));
  const auto waiting_statements = [this] {
    return server->Query("volmar",
                         "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                         "'volmar50' AND wait_event_type = 'Lock'");
  };
  local.Put(SampleRecord("U", 1));
  forwarder->Poke();
  for (int i = 0; i < 100 && waiting_statements() != "1"; ++i) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_EQ(waiting_statements(), "1");

  const auto start = SteadyClock::now();
  forwarder.reset();
  EXPECT_LT(Since(start), milliseconds(50));
  for (int i = 0; i < 100 && waiting_statements() != "0"; ++i) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(waiting_statements(), "0");
  PQfinish(holder);
  EXPECT_EQ(local.CountPending(), 1u);
}

// A thread that no deadline reaches (here the station's file, locked by
// another program) does not hold the end either.
TEST_F(Forwarding, TheEndWaitsForAThreadThatIsHeldOnlyAWhile) {
  records::SqliteStore local(scratch.Path("records.sqlite"));
  auto forwarder = std::make_unique<records::Forwarder>(local.Name(), url);
  EXPECT_EQ(forwarder->Flush(kBound, kBound).error, "");
  local.Put(SampleRecord("U", 1));
  // Its forward reads the record, sends it, and waits to mark it forwarded.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(local.Name().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  forwarder->Poke();
  std::this_thread::sleep_for(milliseconds(200));
  const auto start = SteadyClock::now();
  forwarder.reset();
  EXPECT_LT(Since(start), records::Forwarder::kEndWait + milliseconds(50));
  EXPECT_GE(Since(start), records::Forwarder::kEndWait - milliseconds(50));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// --- Server URLs --------------------------------------------------------------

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

// A URL that is refused is never repeated, for it may hold a password:
// libpq's own message repeats it.
TEST(ServerUrl, ARefusedUrlIsNotRepeated) {
  const struct {
    const char* url;
    records::UrlFault fault;
  } cases[] = {
      {"postgresql://u:s3cret@[::1/db", records::UrlFault::Unreadable},
      {"postgresql://u:s3cret%zz@h/db", records::UrlFault::Unreadable},
      {"postgresql://u:s3cret@h/db?s3cret=1", records::UrlFault::Unreadable},
      {"mysql://u:s3cret@h/db", records::UrlFault::NotPostgresql},
      {"host=h password=s3cret", records::UrlFault::NotPostgresql},
      {"postgres://u:s3cret@h/db", records::UrlFault::Password},
      {"postgres://u@h/db", records::UrlFault::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(records::ServerUrlFault(c.url), c.fault) << c.url;
    if (c.fault == records::UrlFault::None) continue;
    try {
      records::PostgresStore store(c.url);
      ADD_FAILURE() << "taken: " << c.url;
    } catch (const records::RecordStoreError& error) {
      EXPECT_EQ(error.reason(), records::UrlFaultText(c.fault)) << c.url;
      EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
    }
  }
}

TEST(ServerUrl, AnUnreachableServerIsNamedByItsUrl) {
  try {
    records::PostgresStore server("postgresql://volmar@/line2?host=/nonexistent-folder");
    ADD_FAILURE() << "connected to nothing";
  } catch (const records::RecordStoreError& error) {
    EXPECT_EQ(error.kind(), records::RecordStoreError::Kind::Unreachable);
    EXPECT_EQ(error.store(), "postgresql://volmar@/line2?host=/nonexistent-folder");
  }
}

}  // namespace
}  // namespace volmar::testing
