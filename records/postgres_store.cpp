#include "records/postgres_store.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "records/record_checks.h"
#include "records/record_columns.h"
#include "records/unit_label.h"
#include "records/unit_yields.h"

namespace volmar::records {

namespace {

using Kind = RecordStoreError::Kind;

constexpr const char* kSlotIndex =
    "CREATE INDEX records_by_slot ON records (slot_name, started_utc)";

// The table of a new database, at the newest schema: the station file's
// columns without the forwarding ones.
std::string CreateSql() {
  std::string sql = "CREATE TABLE records (";
  for (const RecordColumn& column : RecordColumns()) {
    if (sql.back() != '(') sql += ",";
    sql += std::string(" ") + column.name + " " + column.postgres_type;
  }
  return sql +
         ");"
         "CREATE INDEX records_by_unit ON records (unit, started_utc);"
         "CREATE INDEX records_by_address ON records (address, started_utc);"
         "CREATE INDEX records_by_started ON records (started_utc);" +
         kSlotIndex + ";" + RecordChecksTableSql(SqlDialect::Postgres) + ";" +
         RecordsForYieldIndexSql() + ";" + RecordValuesIndexSql() + ";" +
         UnitYieldsTableSql(SqlDialect::Postgres) + ";" + RecordsByOutcomeIndexSql() + ";";
}

// The column's type as ALTER TABLE names it: without its constraints.
std::string TypeOf(const char* name) {
  const std::string type = RecordColumnNamed(name).postgres_type;
  return type.substr(0, type.find(' '));
}

// Each upgrade brings a database from its index + 1 to the next version, in
// place, its rows kept; a new database is made at the newest version at once.
const std::vector<std::string>& Upgrades() {
  static const std::vector<std::string> upgrades = {
      // 1 -> 2: the times as timestamptz (they were UTC text, which reads back
      // to the microsecond), and the file's own size beside the bytes sent.
      "ALTER TABLE records ALTER COLUMN started_utc TYPE " + TypeOf("started_utc") +
          " USING started_utc::timestamptz, ALTER COLUMN ended_utc TYPE " + TypeOf("ended_utc") +
          " USING ended_utc::timestamptz, ADD COLUMN file_whole_size " + TypeOf("file_whole_size"),
      // 2 -> 3: the test plan a run followed.
      "ALTER TABLE records ADD COLUMN plan_name " + TypeOf("plan_name") +
          ", ADD COLUMN plan_revision " + TypeOf("plan_revision") + ", ADD COLUMN plan_sha256 " +
          TypeOf("plan_sha256") + ", ADD COLUMN plan_steps " + TypeOf("plan_steps"),
      // 3 -> 4: the station's fixture a run was on.
      "ALTER TABLE records ADD COLUMN slot_name " + TypeOf("slot_name") +
          ", ADD COLUMN slot_index " + TypeOf("slot_index") + ";" + kSlotIndex,
      // 4 -> 5: the plan runs' steps and measurements as rows, filled from
      // the records there are, and the index the yield reads.
      RecordChecksTableSql(SqlDialect::Postgres) + ";" + RecordsForYieldIndexSql() + ";" +
          RecordValuesIndexSql(),
      // 5 -> 6: each unit's yield kept with its records, worked out from the
      // records there are, and the records by outcome.
      UnitYieldsTableSql(SqlDialect::Postgres) + ";" + FillUnitYieldsSql(SqlDialect::Postgres) +
          ";" + RecordsByOutcomeIndexSql(),
  };
  return upgrades;
}
int SchemaVersion() {
  return static_cast<int>(Upgrades().size()) + 1;
}
// The version that brought the table of checks.
constexpr int kChecksVersion = 5;
// Serialises the migrations of stations that connect at once.
constexpr const char* kMigrationLock = "5641352";
// The locks that serialise the refreshes of a unit's kept yield: the first
// of the two numbers that name them, and how many there are (a power of 2).
constexpr const char* kUnitLocks = "5641353";
constexpr int kUnitLockCount = 64;

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConninfoDeleter {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

// The record's values as text, in RecordColumns' order; nullopt is NULL.
class Values {
 public:
  explicit Values(const Record& r) {
    const auto columns = RecordColumns();
    text_.resize(columns.size());
    pointers_.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      const ColumnValue value = columns[i].get(r);
      if (const auto* number = std::get_if<int64_t>(&value)) {
        text_[i] = columns[i].kind == ColumnKind::Time ? UtcText(*number) : std::to_string(*number);
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        // The server refuses a text that is not UTF-8 (a label or a file name
        // an older program kept as it came) and cuts one at a zero byte: such
        // a text goes in its shown form, from which its bytes can be read
        // back, rather than holding up every record after it.
        text_[i] = IsUtf8WithoutZero(*text) ? *text : ShownText(*text);
      }
    }
    for (size_t i = 0; i < text_.size(); ++i) {
      pointers_[i] = text_[i] ? text_[i]->c_str() : nullptr;
    }
  }
  const char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::optional<std::string>> text_;
  std::vector<const char*> pointers_;
};

// What a query reads: every column, a time as its microseconds since 1970.
std::string SelectList() {
  std::string list;
  for (const RecordColumn& column : RecordColumns()) {
    if (!list.empty()) list += ", ";
    list += column.kind == ColumnKind::Time
                ? std::string("CAST(EXTRACT(EPOCH FROM ") + column.name +
                      ") * 1000000 AS bigint) AS " + column.name
                : std::string(column.name);
  }
  return list;
}

// A text as the server takes it (see Values).
std::string ServerText(const std::string& text) {
  return IsUtf8WithoutZero(text) ? text : ShownText(text);
}

// Adds the checks of record `uuid` to `rows`, a JSON array of arrays each
// in RecordChecksColumns' order, for the server to unpack in one statement
// however many records they are of.
void AddChecksJson(const std::string& uuid, const std::vector<RecordCheck>& checks,
                   nlohmann::json& rows) {
  const std::string shown = ServerText(uuid);
  for (const RecordCheck& c : checks) {
    rows.push_back({shown, c.step_position, c.position, ServerText(c.step),
                    ServerText(c.measurement), c.passed ? 1 : 0,
                    c.value ? nlohmann::json(*c.value) : nlohmann::json(),
                    c.low ? nlohmann::json(*c.low) : nlohmann::json(),
                    c.high ? nlohmann::json(*c.high) : nlohmann::json(), ServerText(c.unit)});
  }
}
std::string JsonText(const nlohmann::json& rows) {
  return rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string InsertChecksSql() {
  return std::string("INSERT INTO record_checks (") + RecordChecksColumns() +
         ") SELECT c->>0, (c->>1)::integer, (c->>2)::integer, c->>3, c->>4,"
         " (c->>5)::integer, (c->>6)::double precision, (c->>7)::double precision,"
         " (c->>8)::double precision, c->>9 FROM jsonb_array_elements($1::jsonb) AS c";
}

// How many plan records' checks an upgrade reads and writes at once.
constexpr int kChecksBatch = 5000;

std::optional<int64_t> NumberIn(const char* text) {
  int64_t number = 0;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, number);
  if (error != std::errc() || rest != end) return std::nullopt;
  return number;
}

Record ReadRecord(const PGresult* s, int row) {
  Record r;
  int index = 0;
  for (const RecordColumn& column : RecordColumns()) {
    const int i = index++;
    if (PQgetisnull(s, row, i) != 0) continue;
    const char* text = PQgetvalue(s, row, i);
    if (column.kind == ColumnKind::Text) {
      column.set(r, std::string(text));
    } else if (const auto number = NumberIn(text)) {
      column.set(r, *number);
    }
  }
  return r;
}

bool Succeeded(const PGresult* result) {
  const ExecStatusType status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// libpq ends its messages with a newline, which would break up a one-line error text.
std::string Trimmed(const char* text) {
  std::string trimmed = text != nullptr ? text : "";
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) trimmed.pop_back();
  return trimmed;
}

}  // namespace

// Rebuilds the URL from four of the options libpq parsed, so the password option and the remaining
// ones are left out. A URL that does not parse gives a fixed phrase instead of its own text.
std::string UrlForMessages(const std::string& url) {
  std::unique_ptr<PQconninfoOption, ConninfoDeleter> options(PQconninfoParse(url.c_str(), nullptr));
  if (!options) return "the records server";
  std::string user, host, port, dbname;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    // An option the URL does not set has a null value here.
    if (o->val == nullptr) continue;
    const std::string key = o->keyword;
    if (key == "user") user = o->val;
    if (key == "host") host = o->val;
    if (key == "port") port = o->val;
    if (key == "dbname") dbname = o->val;
  }
  // libpq takes a host that starts with a slash as a socket directory. It moves to the query part,
  // as its slashes would read as the start of the path: host /tmp with dbname line ends in
  // "/line?host=/tmp".
  const bool socket = !host.empty() && host.front() == '/';
  std::string shown = "postgresql://";
  if (!user.empty()) shown += user + "@";
  if (!socket) shown += host;
  if (!port.empty()) shown += ":" + port;
  shown += "/" + dbname;
  if (socket) shown += "?host=" + host;
  return shown;
}

// Finds a password before the @ as well as one given as a query parameter, because libpq parses
// both into the same option. An empty password counts as none, and a URL that does not parse gives
// false.
bool UrlHasPassword(const std::string& url) {
  std::unique_ptr<PQconninfoOption, ConninfoDeleter> options(PQconninfoParse(url.c_str(), nullptr));
  if (!options) return false;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    if (std::string_view(o->keyword) == "password" && o->val != nullptr && o->val[0] != '\0') {
      return true;
    }
  }
  return false;
}

UrlFault ServerUrlFault(const std::string& url) {
  if (!url.starts_with("postgresql://") && !url.starts_with("postgres://")) {
    return UrlFault::NotPostgresql;
  }
  // libpq's own message repeats the URL: it is dropped.
  char* message = nullptr;
  std::unique_ptr<PQconninfoOption, ConninfoDeleter> options(
      PQconninfoParse(url.c_str(), &message));
  PQfreemem(message);
  if (!options) return UrlFault::Unreadable;
  return UrlHasPassword(url) ? UrlFault::Password : UrlFault::None;
}

const char* UrlFaultText(UrlFault fault) {
  switch (fault) {
    case UrlFault::None:
      break;
    case UrlFault::NotPostgresql:
      return "the server URL is not a PostgreSQL URL (postgresql://... or postgres://...)";
    case UrlFault::Unreadable:
      return "the server URL does not parse (not shown: it may hold a password)";
    case UrlFault::Password:
      return "the server URL carries a password; put it in ~/.pgpass";
  }
  return "";
}

CallStop::CallStop() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CallStop::~CallStop() {
  if (fd_ >= 0) close(fd_);
}

void CallStop::Stop() {
  stopped_.store(true);
  const uint64_t one = 1;
  if (fd_ >= 0 && write(fd_, &one, sizeof one) < 0) {
    // A counter that is full is readable all the same.
  }
}

// The exchanges with the server, none of which blocks: each waits for the
// connection's socket within a deadline, and for the store's CallStop.
class ServerCall {
 public:
  // Connects `store` to `url`.
  static void Connect(PostgresStore& store, const std::string& url);
  // The results of the statement just sent; `sent` is what PQsend... returned.
  // Throws unless it succeeded.
  static Result Await(PostgresStore& store, int sent);
  // Runs `sql` with `params`, or the prepared `statement` with `values`.
  static Result Run(PostgresStore& store, const char* sql, int count, const char* const* params);
  static Result RunPrepared(PostgresStore& store, const char* statement, const Values& values);
  static void Prepare(PostgresStore& store, const char* statement, const std::string& sql);
  // Ends the transaction under way, if the connection still can.
  static void RollBack(PostgresStore& store);

 private:
  // Whether a statement may be sent: not after a call was given up or the
  // store was stopped.
  static bool Sendable(const PostgresStore& store) {
    return !store.abandoned_ && (store.stop_ == nullptr || !store.stop_->stopped());
  }
  enum class Waited : uint8_t { Ready, TimedOut, Stopped };
  static Waited WaitForSocket(const PostgresStore& store, short events,
                              std::chrono::steady_clock::time_point deadline);
  // Leaves the connection after a call was given up; a stopped call's
  // statement is cancelled on the server. Always throws.
  [[noreturn]] static void GiveUp(PostgresStore& store, Waited why,
                                  std::chrono::milliseconds limit);
  static void Fail(const PostgresStore& store);
};

ServerCall::Waited ServerCall::WaitForSocket(const PostgresStore& store, short events,
                                             std::chrono::steady_clock::time_point deadline) {
  using std::chrono::steady_clock;
  for (;;) {
    if (store.stop_ != nullptr && store.stop_->stopped()) return Waited::Stopped;
    const auto left = deadline - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return Waited::TimedOut;
    // Rounded up: a wait of 0 ms would spin until the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    std::array<pollfd, 2> fds = {{{PQsocket(store.conn_), events, 0},
                                  {store.stop_ != nullptr ? store.stop_->fd() : -1, POLLIN, 0}}};
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(ms));
    if (ready < 0 && errno == EINTR) continue;
    if (fds[1].revents != 0) return Waited::Stopped;
    // A socket that failed is libpq's to tell.
    if (ready != 0) return Waited::Ready;
  }
}

void ServerCall::GiveUp(PostgresStore& store, Waited why, std::chrono::milliseconds limit) {
  store.abandoned_ = true;
  if (why == Waited::Stopped) {
    // PQcancel waits for the server to close the cancel connection, which a
    // stopped server never does: it runs on a thread of its own that holds
    // only the cancel object, and ends when the server answers or the
    // program does. A connection still being made has nothing to cancel.
    PGcancel* cancel = PQstatus(store.conn_) == CONNECTION_OK ? PQgetCancel(store.conn_) : nullptr;
    if (cancel != nullptr) {
      std::thread([cancel] {
        std::array<char, 256> error{};
        PQcancel(cancel, error.data(), static_cast<int>(error.size()));
        PQfreeCancel(cancel);
      }).detach();
    }
    throw RecordStoreError(Kind::Other, store.name_, "stopped");
  }
  const double seconds = static_cast<double>(limit.count()) / 1000;
  char reason[64];
  std::snprintf(reason, sizeof reason, "no answer within %g s", seconds);
  throw RecordStoreError(Kind::Unreachable, store.name_, reason);
}

void ServerCall::Fail(const PostgresStore& store) {
  const Kind kind = PQstatus(store.conn_) == CONNECTION_OK ? Kind::Other : Kind::Unreachable;
  throw RecordStoreError(kind, store.name_, Trimmed(PQerrorMessage(store.conn_)));
}

void ServerCall::Connect(PostgresStore& store, const std::string& url) {
  // The URL may tune these; the deadlines here hold whatever it says. The
  // keepalives and the user timeout find a connection whose peer is gone
  // while it waits between forwards.
  const std::string connect_s =
      std::to_string(std::max<int64_t>(2, (store.limits_.connect.count() + 999) / 1000));
  const std::string statement_ms =
      "-c statement_timeout=" + std::to_string(store.limits_.statement.count());
  const char* const keys[] = {"connect_timeout",
                              "application_name",
                              "keepalives",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "options",
                              "dbname",
                              nullptr};
  const char* const values[] = {connect_s.c_str(),    "volmar50",  "1",    "5", "2", "3", "10000",
                                statement_ms.c_str(), url.c_str(), nullptr};
  store.conn_ = PQconnectStartParams(keys, values, 1);
  if (store.conn_ == nullptr) {
    throw RecordStoreError(Kind::Unreachable, store.name_, "out of memory");
  }
  const auto deadline = std::chrono::steady_clock::now() + store.limits_.connect;
  PostgresPollingStatusType polled =
      PQstatus(store.conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (polled != PGRES_POLLING_OK) {
    if (polled == PGRES_POLLING_FAILED) {
      throw RecordStoreError(Kind::Unreachable, store.name_, Trimmed(PQerrorMessage(store.conn_)));
    }
    const Waited waited =
        WaitForSocket(store, polled == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline);
    if (waited != Waited::Ready) GiveUp(store, waited, store.limits_.connect);
    polled = PQconnectPoll(store.conn_);
  }
  if (PQsetnonblocking(store.conn_, 1) != 0) Fail(store);
}

Result ServerCall::Await(PostgresStore& store, int sent) {
  if (store.abandoned_) {
    throw RecordStoreError(Kind::Unreachable, store.name_, "the connection was given up");
  }
  if (store.stop_ != nullptr && store.stop_->stopped()) {
    throw RecordStoreError(Kind::Other, store.name_, "stopped");
  }
  if (sent == 0) Fail(store);
  // The server's own statement timeout ends a statement it works on; this
  // one, a little later, a server that does not answer.
  const std::chrono::milliseconds limit = store.statement_limit_ + std::chrono::seconds(1);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (int flushed = PQflush(store.conn_); flushed != 0; flushed = PQflush(store.conn_)) {
    if (flushed < 0) Fail(store);
    const Waited waited = WaitForSocket(store, POLLOUT | POLLIN, deadline);
    if (waited != Waited::Ready) GiveUp(store, waited, limit);
    if (PQconsumeInput(store.conn_) == 0) Fail(store);
  }
  // As PQexec: the first error, else the last result.
  Result kept;
  for (;;) {
    while (PQisBusy(store.conn_) != 0) {
      const Waited waited = WaitForSocket(store, POLLIN, deadline);
      if (waited != Waited::Ready) GiveUp(store, waited, limit);
      if (PQconsumeInput(store.conn_) == 0) Fail(store);
    }
    Result next(PQgetResult(store.conn_));
    if (!next) break;
    if (!kept || Succeeded(kept.get())) kept = std::move(next);
  }
  if (!kept) Fail(store);
  if (!Succeeded(kept.get())) {
    const Kind kind = PQstatus(store.conn_) == CONNECTION_OK ? Kind::Other : Kind::Unreachable;
    throw RecordStoreError(kind, store.name_, Trimmed(PQresultErrorMessage(kept.get())));
  }
  return kept;
}

namespace {

// The types of the record's columns as parameters, so that a statement need
// not use all of them: text (25), bigint (20) and timestamptz (1184).
const std::vector<Oid>& ParameterTypes() {
  static const std::vector<Oid> types = [] {
    std::vector<Oid> all;
    for (const RecordColumn& column : RecordColumns()) {
      all.push_back(column.kind == ColumnKind::Text      ? Oid{25}
                    : column.kind == ColumnKind::Integer ? Oid{20}
                                                         : Oid{1184});
    }
    return all;
  }();
  return types;
}

}  // namespace

Result ServerCall::Run(PostgresStore& store, const char* sql, int count,
                       const char* const* params) {
  return Await(store, Sendable(store) ? PQsendQueryParams(store.conn_, sql, count, nullptr, params,
                                                          nullptr, nullptr, 0)
                                      : 0);
}

Result ServerCall::RunPrepared(PostgresStore& store, const char* statement, const Values& values) {
  return Await(store, Sendable(store)
                          ? PQsendQueryPrepared(store.conn_, statement,
                                                static_cast<int>(ParameterTypes().size()),
                                                values.get(), nullptr, nullptr, 0)
                          : 0);
}

void ServerCall::Prepare(PostgresStore& store, const char* statement, const std::string& sql) {
  const std::vector<Oid>& types = ParameterTypes();
  Await(store, Sendable(store) ? PQsendPrepare(store.conn_, statement, sql.c_str(),
                                               static_cast<int>(types.size()), types.data())
                               : 0);
}

void ServerCall::RollBack(PostgresStore& store) {
  try {
    if (!store.abandoned_) Run(store, "ROLLBACK", 0, nullptr);
  } catch (const RecordStoreError&) {
    // The fault that led here is the one to tell.
  }
}

PostgresStore::PostgresStore(const std::string& url, const ServerLimits& limits,
                             const CallStop* stop)
    : name_(UrlForMessages(url)), limits_(limits), statement_limit_(limits.statement), stop_(stop) {
  if (const UrlFault fault = ServerUrlFault(url); fault != UrlFault::None) {
    throw RecordStoreError(Kind::Other, name_, UrlFaultText(fault));
  }
  try {
    ServerCall::Connect(*this, url);
    ServerCall::Run(*this, "SET client_min_messages = warning", 0, nullptr);
    for (;;) {
      ServerCall::Run(*this, "BEGIN", 0, nullptr);
      try {
        const char* lock[] = {kMigrationLock};
        ServerCall::Run(*this, "SELECT pg_advisory_xact_lock($1::bigint)", 1, lock);
        ServerCall::Run(*this,
                        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", 0,
                        nullptr);
        const Result read =
            ServerCall::Run(*this, "SELECT max(version) FROM schema_version", 0, nullptr);
        const int version =
            PQgetisnull(read.get(), 0, 0) != 0 ? 0 : std::stoi(PQgetvalue(read.get(), 0, 0));
        if (version > SchemaVersion()) {
          throw RecordStoreError(Kind::NewerSchema, name_,
                                 "written by a newer program (schema " + std::to_string(version) +
                                     ", this program knows up to " +
                                     std::to_string(SchemaVersion()) + ")");
        }
        if (version == SchemaVersion()) {
          ServerCall::Run(*this, "COMMIT", 0, nullptr);
          break;
        }
        // A new database is made at the newest schema at once, an older one
        // brought on a step. A migration holds several statements: sent as a
        // simple query. It works over every record: a large server's takes
        // longer than any everyday statement may.
        const std::string upgrade_ms = std::to_string(limits_.upgrade.count());
        ServerCall::Run(*this, ("SET LOCAL statement_timeout = " + upgrade_ms).c_str(), 0, nullptr);
        statement_limit_ = limits_.upgrade;
        const std::string migration =
            version == 0 ? CreateSql() : Upgrades()[static_cast<size_t>(version - 1)];
        ServerCall::Await(*this, PQsendQuery(conn_, migration.c_str()));
        if (version + 1 == kChecksVersion) FillChecks();
        statement_limit_ = limits_.statement;
        const std::string next = std::to_string(version == 0 ? SchemaVersion() : version + 1);
        const char* params[] = {next.c_str()};
        ServerCall::Run(*this, "DELETE FROM schema_version", 0, nullptr);
        ServerCall::Run(*this, "INSERT INTO schema_version (version) VALUES ($1::integer)", 1,
                        params);
        ServerCall::Run(*this, "COMMIT", 0, nullptr);
      } catch (...) {
        statement_limit_ = limits_.statement;
        ServerCall::RollBack(*this);
        throw;
      }
    }
    std::string placeholders, excluded;
    int index = 0;
    for (const RecordColumn& column : RecordColumns()) {
      ++index;
      placeholders += (index > 1 ? ", $" : "$") + std::to_string(index);
      if (!column.at_end) continue;
      excluded +=
          std::string(excluded.empty() ? "" : ", ") + column.name + " = excluded." + column.name;
    }
    ServerCall::Prepare(*this, "put",
                        "INSERT INTO records (" + RecordColumnNames() + ") VALUES (" +
                            placeholders + ") ON CONFLICT (uuid) DO UPDATE SET " + excluded +
                            " WHERE records.ended_utc IS NULL AND excluded.ended_utc IS NOT NULL"
                            " RETURNING " +
                            UnitKeyOf("records"));
  } catch (...) {
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

PostgresStore::~PostgresStore() {
  PQfinish(conn_);
}

// Each statement of a write reads what is committed when it starts, so
// that a unit's yield, worked out after its lock is taken, has every record
// committed before.
constexpr const char* kBeginWriting = "BEGIN ISOLATION LEVEL READ COMMITTED";

void PostgresStore::Put(const Record& record) {
  const bool alone = PQtransactionStatus(conn_) == PQTRANS_IDLE;
  if (alone) ServerCall::Run(*this, kBeginWriting, 0, nullptr);
  try {
    if (std::optional<std::string> unit = Write(record)) RefreshUnits({std::move(*unit)});
    if (alone) ServerCall::Run(*this, "COMMIT", 0, nullptr);
  } catch (...) {
    if (alone) ServerCall::RollBack(*this);
    throw;
  }
}

std::optional<std::string> PostgresStore::Write(const Record& record) {
  const Result put = ServerCall::RunPrepared(*this, "put", Values(record));
  if (PQntuples(put.get()) == 0) return std::nullopt;
  if (record.plan) WriteChecks(record.uuid, ChecksOf(record));
  return std::string(PQgetvalue(put.get(), 0, 0));
}

void PostgresStore::RefreshUnits(const std::set<std::string>& units) {
  if (units.empty()) return;
  // As an array's text: each key quoted, its quotes and backslashes escaped.
  std::string keys = "{";
  for (const std::string& unit : units) {
    if (keys.size() > 1) keys += ',';
    keys += '"';
    for (const char c : unit) {
      if (c == '"' || c == '\\') keys += '\\';
      keys += c;
    }
    keys += '"';
  }
  keys += '}';
  const char* params[] = {keys.c_str()};
  // Two stations' records of one unit may arrive at once: the later waits
  // here until the earlier is committed, and then reads its record. The
  // units share out a few locks, so that a batch of thousands of units
  // takes no more of the server's lock table than that, and every writer
  // takes them in their order, so that two never wait on each other.
  static const std::string lock =
      "SELECT pg_advisory_xact_lock(" + std::string(kUnitLocks) +
      ", lock) FROM (SELECT DISTINCT CAST(hashtextextended(key, 0) & " +
      std::to_string(kUnitLockCount - 1) +
      " AS integer) AS lock FROM unnest($1::text[]) AS key) AS locks ORDER BY lock";
  ServerCall::Run(*this, lock.c_str(), 1, params);
  static const std::string refresh =
      "WITH removed AS (" + RemoveUnitYieldsSql(" = ANY($1::text[])") + ") " +
      RefreshUnitYieldsSql(SqlDialect::Postgres, " = ANY($1::text[])");
  ServerCall::Run(*this, refresh.c_str(), 1, params);
}

void PostgresStore::WriteChecks(const std::string& uuid, const std::vector<RecordCheck>& rows) {
  nlohmann::json checks = nlohmann::json::array();
  AddChecksJson(uuid, rows, checks);
  const std::string shown = ServerText(uuid);
  const std::string text = JsonText(checks);
  const char* remove[] = {shown.c_str()};
  ServerCall::Run(*this, "DELETE FROM record_checks WHERE uuid = $1::text", 1, remove);
  const char* insert[] = {text.c_str()};
  ServerCall::Run(*this, InsertChecksSql().c_str(), 1, insert);
}

void PostgresStore::FillChecks() {
  // Read through a cursor and written in batches: a server's million
  // records neither held at once nor sent one by one.
  const std::string declare =
      "DECLARE plan_steps_to_fill NO SCROLL CURSOR FOR SELECT r.uuid, r.plan_steps FROM records r"
      " WHERE r.plan_steps IS NOT NULL AND " +
      AttemptCondition();
  ServerCall::Run(*this, declare.c_str(), 0, nullptr);
  const std::string fetch = "FETCH " + std::to_string(kChecksBatch) + " FROM plan_steps_to_fill";
  for (;;) {
    const Result plans = ServerCall::Run(*this, fetch.c_str(), 0, nullptr);
    const int count = PQntuples(plans.get());
    if (count == 0) break;
    nlohmann::json checks = nlohmann::json::array();
    for (int row = 0; row < count; ++row) {
      AddChecksJson(PQgetvalue(plans.get(), row, 0), ChecksOf(PQgetvalue(plans.get(), row, 1)),
                    checks);
    }
    const std::string text = JsonText(checks);
    const char* params[] = {text.c_str()};
    ServerCall::Run(*this, InsertChecksSql().c_str(), 1, params);
  }
  ServerCall::Run(*this, "CLOSE plan_steps_to_fill", 0, nullptr);
}

void PostgresStore::PutAll(const std::vector<Record>& records) {
  ServerCall::Run(*this, kBeginWriting, 0, nullptr);
  try {
    // Each unit's yield once, when all its records are in.
    std::set<std::string> units;
    for (const Record& record : records) {
      if (std::optional<std::string> unit = Write(record)) units.insert(std::move(*unit));
    }
    RefreshUnits(units);
    ServerCall::Run(*this, "COMMIT", 0, nullptr);
  } catch (...) {
    ServerCall::RollBack(*this);
    throw;
  }
}

std::vector<Record> PostgresStore::Find(const RecordFilter& f) {
  // Fixed text with placeholders, never a value; the parameters are numbered
  // in the order the filters are used.
  std::vector<std::string> values;
  std::string where;
  const auto add = [&](const char* condition, std::string value) {
    values.push_back(std::move(value));
    where += where.empty() ? " WHERE " : " AND ";
    where += std::string(condition) + " $" + std::to_string(values.size());
  };
  if (f.unit) add("unit =", *f.unit);
  if (f.address) add("address =", std::to_string(*f.address));
  if (f.procedure) add("procedure =", *f.procedure);
  if (f.outcome) add("outcome =", RecordOutcomeName(*f.outcome));
  if (f.station) add("station =", *f.station);
  if (f.since_us) add("started_utc >=", UtcText(*f.since_us));
  if (f.until_us) add("started_utc <", UtcText(*f.until_us));
  if (f.slot) add("slot_name =", *f.slot);
  std::string sql = "SELECT " + SelectList() + " FROM records" + where;
  if (f.limit) {
    values.push_back(std::to_string(*f.limit));
    sql = "SELECT * FROM (" + sql + " ORDER BY started_utc DESC, uuid DESC LIMIT $" +
          std::to_string(values.size()) + "::bigint) AS newest";
  }
  sql += " ORDER BY started_utc, uuid";
  std::vector<const char*> params;
  for (const std::string& value : values) params.push_back(value.c_str());
  const Result result =
      ServerCall::Run(*this, sql.c_str(), static_cast<int>(params.size()), params.data());
  std::vector<Record> records;
  const int rows = PQntuples(result.get());
  records.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) records.push_back(ReadRecord(result.get(), row));
  return records;
}

// The placeholders "?1", "?2", ... as the server spells them; every value
// goes as text, and every value comes back as text for the figures to read.
std::vector<FigureRow> PostgresStore::Figures(const FigureQuery& query) {
  std::string sql;
  sql.reserve(query.sql.size());
  for (size_t i = 0; i < query.sql.size(); ++i) {
    const bool placeholder = query.sql[i] == '?' && i + 1 < query.sql.size() &&
                             query.sql[i + 1] >= '0' && query.sql[i + 1] <= '9';
    sql += placeholder ? '$' : query.sql[i];
  }
  std::vector<std::string> values;
  for (const FigureParameter& parameter : query.parameters) {
    const auto* number = std::get_if<int64_t>(&parameter);
    values.push_back(number != nullptr ? std::to_string(*number)
                                       : std::get<std::string>(parameter));
  }
  std::vector<const char*> params;
  for (const std::string& value : values) params.push_back(value.c_str());
  const Result result =
      ServerCall::Run(*this, sql.c_str(), static_cast<int>(params.size()), params.data());
  std::vector<FigureRow> rows;
  const int count = PQntuples(result.get());
  const int columns = PQnfields(result.get());
  rows.reserve(static_cast<size_t>(count));
  for (int row = 0; row < count; ++row) {
    FigureRow& values_of_row = rows.emplace_back();
    for (int column = 0; column < columns; ++column) {
      if (PQgetisnull(result.get(), row, column) != 0) {
        values_of_row.emplace_back();
      } else {
        values_of_row.emplace_back(std::string(PQgetvalue(result.get(), row, column)));
      }
    }
  }
  return rows;
}

}  // namespace volmar::records
