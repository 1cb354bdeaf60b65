// The line's shared records: a PostgreSQL server through libpq, with the
// schema of the station's file. Every value goes as a parameter.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "records/record_store.h"

struct pg_conn;

namespace volmar::records {

struct RecordCheck;

// `url` ("postgresql://user@host/db") without its password, for messages;
// the password itself belongs in libpq's password file (~/.pgpass).
std::string UrlForMessages(const std::string& url);
// Whether `url` carries a password, which the programs refuse: a command
// line is visible to every user in `ps`, a configuration file is read by
// more than its owner.
bool UrlHasPassword(const std::string& url);

// Why a server URL is refused. The reason never repeats the URL, which
// may hold a password.
enum class UrlFault : uint8_t {
  None,
  NotPostgresql,  // not "postgresql://..." nor "postgres://..."
  Unreadable,     // does not parse
  Password,       // carries a password
};
UrlFault ServerUrlFault(const std::string& url);
// The reason of `fault`, in English; empty for None.
const char* UrlFaultText(UrlFault fault);

// How long the server may take: the connection (its answer included), and
// each statement. The server ends a statement itself at `statement`; a
// server that does not answer at all is given up a little later. An
// upgrade of the schema works over every record the server holds, once:
// each of its statements has `upgrade`.
struct ServerLimits {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds statement{10000};
  std::chrono::milliseconds upgrade{std::chrono::minutes(30)};
};

// Ends the server calls of a store from another thread: the call waiting
// for the server returns at once, its statement cancelled on the server,
// and every later call fails.
class CallStop {
 public:
  CallStop();
  ~CallStop();
  CallStop(const CallStop&) = delete;
  CallStop& operator=(const CallStop&) = delete;

  void Stop();
  bool stopped() const { return stopped_.load(); }
  // Readable once stopped.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::atomic<bool> stopped_{false};
};

class PostgresStore final : public RecordStore {
 public:
  // Connects to `url` and brings the schema up to date, each call within
  // `limits` and ended by `stop` (when given; it outlives the store).
  // Throws RecordStoreError when the URL is refused, the server cannot be
  // reached, does not answer in time, refuses the login or holds a newer
  // schema, and when stopped.
  explicit PostgresStore(const std::string& url, const ServerLimits& limits = {},
                         const CallStop* stop = nullptr);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  void Put(const Record& record) override;
  std::vector<Record> Find(const RecordFilter& filter) override;
  std::string Name() const override { return name_; }
  SqlDialect Dialect() const override { return SqlDialect::Postgres; }
  std::vector<FigureRow> Figures(const FigureQuery& query) override;
  bool KeepsUnitYields() const override { return true; }

  // Puts all of `records` in one transaction.
  void PutAll(const std::vector<Record>& records);

  // A call was given up (no answer in time, or stopped): the connection is
  // of no more use.
  bool given_up() const { return abandoned_; }

 private:
  friend class ServerCall;
  // Writes `record` and its checks in the transaction under way: the key of
  // the unit whose yield it changed, none when nothing was written.
  std::optional<std::string> Write(const Record& record);
  // Works out again, under each unit's lock, the kept yield of `units`.
  void RefreshUnits(const std::set<std::string>& units);
  // Writes the checks of record `uuid`, in place of any it had.
  void WriteChecks(const std::string& uuid, const std::vector<RecordCheck>& checks);
  // The checks of every plan run the server holds, at the upgrade that
  // brought their table.
  void FillChecks();
  std::string name_;
  ServerLimits limits_;
  // What a statement sent now may take: the limits' statement, or their
  // upgrade while the schema is brought up to date.
  std::chrono::milliseconds statement_limit_;
  const CallStop* stop_ = nullptr;
  pg_conn* conn_ = nullptr;
  // A call that was given up left the connection in the middle of a
  // statement: nothing more is sent on it.
  bool abandoned_ = false;
};

}  // namespace volmar::records
