/*
 * Keeps the records in one PostgreSQL table over a single connection. The constructor connects,
 * migrates the schema one version per transaction and prepares the three statements that Start,
 * Complete and Put run by name. Writing turns a Record into 20 text parameters through Values;
 * Find builds its SELECT from the filters and ReadRecord turns the rows back, in the same column
 * order. A statement the server rejects surfaces as a RecordStoreError that names the server
 * without its password.
 */
#include "records/postgres_store.h"

#include <libpq-fe.h>

#include <array>
#include <memory>

#include "records/record_columns.h"

namespace volmar::records {

namespace {

using Kind = RecordStoreError::Kind;

// Each migration brings the schema from its index to the next version, in a
// transaction of its own. The table is the station file's, without the
// forwarding columns.
constexpr const char* kMigrations[] = {
    "CREATE TABLE records ("
    " uuid TEXT PRIMARY KEY NOT NULL,"
    " unit TEXT NOT NULL,"
    " address INTEGER NOT NULL,"
    " version TEXT NOT NULL,"
    " procedure TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " messages TEXT NOT NULL,"
    " started_utc TEXT NOT NULL,"
    " ended_utc TEXT,"
    " duration_ms BIGINT,"
    " station TEXT NOT NULL,"
    " login TEXT NOT NULL,"
    " program_version TEXT NOT NULL,"
    " port_device TEXT NOT NULL,"
    " port_adapter TEXT NOT NULL,"
    " baud BIGINT NOT NULL,"
    " file_name TEXT,"
    " file_size BIGINT,"
    " file_sha256 TEXT,"
    " retried_blocks INTEGER NOT NULL);"
    "CREATE INDEX records_by_unit ON records (unit, started_utc);"
    "CREATE INDEX records_by_address ON records (address, started_utc);"
    "CREATE INDEX records_by_started ON records (started_utc);",
};
// The version a fully migrated database holds. Appending a migration raises it; entries already
// applied must keep their index.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));
// Serialises the migrations of stations that connect at once.
constexpr const char* kMigrationLock = "5641352";

// $n stands for text_[n - 1] in Values: $1 is the UUID, $9 ended_utc, $20 retried_blocks.
// kRecordTypes and ReadRecord follow the same order, so a new column changes them all together.
constexpr const char* kInsert =
    "INSERT INTO records (uuid, unit, address, version, procedure, outcome, messages, "
    "started_utc, ended_utc, duration_ms, station, login, program_version, port_device, "
    "port_adapter, baud, file_name, file_size, file_sha256, retried_blocks) VALUES ($1, $2, $3, "
    "$4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20)";
// The columns a completion may change; unit, address, procedure, start and station stay as first
// inserted. The numbers are those of kInsert, so one Values object serves every statement.
constexpr const char* kFinishColumns =
    "version = $4, outcome = $6, messages = $7, ended_utc = $9, duration_ms = $10, "
    "file_name = $17, file_size = $18, file_sha256 = $19, retried_blocks = $20";

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConninfoDeleter {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

// The record's 20 values as text, in kRecordColumns' order; nullopt is NULL.
class Values {
 public:
  // Fills text_ first and takes the pointers last, since c_str() of a short string can point into
  // the string object and assigning it later could leave the pointer stale. The pointers are good
  // only while this object lives.
  explicit Values(const Record& r) {
    text_[0] = r.uuid;
    text_[1] = r.unit;
    text_[2] = std::to_string(r.address);
    text_[3] = r.version;
    text_[4] = r.procedure;
    text_[5] = RecordOutcomeName(r.outcome);
    text_[6] = MessagesToJson(r.messages);
    text_[7] = UtcText(r.started_us);
    if (r.ended_us) text_[8] = UtcText(*r.ended_us);
    if (r.duration_ms) text_[9] = std::to_string(*r.duration_ms);
    text_[10] = r.station;
    text_[11] = r.login;
    text_[12] = r.program_version;
    text_[13] = r.port_device;
    text_[14] = r.port_adapter;
    text_[15] = std::to_string(r.baud);
    if (r.file) {
      text_[16] = r.file->name;
      text_[17] = std::to_string(r.file->size);
      text_[18] = r.file->sha256;
    }
    text_[19] = std::to_string(r.retried_blocks);
    for (size_t i = 0; i < text_.size(); ++i) {
      pointers_[i] = text_[i] ? text_[i]->c_str() : nullptr;
    }
  }
  const char* const* get() const { return pointers_.data(); }

 private:
  std::array<std::optional<std::string>, kRecordColumnCount> text_;
  std::array<const char*, kRecordColumnCount> pointers_{};
};

// libpq returns an empty string for NULL, so a caller that must tell the two apart asks
// PQgetisnull first.
std::string Field(const PGresult* result, int row, int column) {
  return PQgetvalue(result, row, column);
}

// Reverses Values column by column. An outcome name this program does not know reads as
// Interrupted, and a start time it cannot parse as 0.
Record ReadRecord(const PGresult* s, int row) {
  Record r;
  r.uuid = Field(s, row, 0);
  r.unit = Field(s, row, 1);
  r.address = static_cast<uint8_t>(std::stoi(Field(s, row, 2)));
  r.version = Field(s, row, 3);
  r.procedure = Field(s, row, 4);
  r.outcome = RecordOutcomeFromName(Field(s, row, 5)).value_or(RecordOutcome::Interrupted);
  r.messages = MessagesFromJson(Field(s, row, 6));
  r.started_us = ParseUtcText(Field(s, row, 7)).value_or(0);
  if (PQgetisnull(s, row, 8) == 0) r.ended_us = ParseUtcText(Field(s, row, 8));
  if (PQgetisnull(s, row, 9) == 0) r.duration_ms = std::stoll(Field(s, row, 9));
  r.station = Field(s, row, 10);
  r.login = Field(s, row, 11);
  r.program_version = Field(s, row, 12);
  r.port_device = Field(s, row, 13);
  r.port_adapter = Field(s, row, 14);
  r.baud = static_cast<uint32_t>(std::stoul(Field(s, row, 15)));
  // The name alone decides whether there was a file: Values writes name, size and hash together or
  // leaves all three NULL.
  if (PQgetisnull(s, row, 16) == 0) {
    r.file = SentFile{Field(s, row, 16), std::stoull(Field(s, row, 17)), Field(s, row, 18)};
  }
  r.retried_blocks = static_cast<uint32_t>(std::stoul(Field(s, row, 19)));
  return r;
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

namespace {

// Runs `sql` with `params`; throws unless it succeeded.
Result Run(pg_conn* conn, const std::string& name, const char* sql, int count,
           const char* const* params) {
  // The null types let the server infer each parameter from the statement, and the final 0 asks
  // for results as text, which ReadRecord relies on.
  Result result(PQexecParams(conn, sql, count, nullptr, params, nullptr, nullptr, 0));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    // A statement can also fail on a working connection, for example on a duplicate key; only a
    // broken connection counts as Unreachable.
    const Kind kind = PQstatus(conn) == CONNECTION_OK ? Kind::Other : Kind::Unreachable;
    throw RecordStoreError(kind, name, Trimmed(PQerrorMessage(conn)));
  }
  return result;
}

// Like Run, but for a statement the constructor prepared, and with all 20 values whether the
// statement uses them or not.
Result RunPrepared(pg_conn* conn, const std::string& name, const char* statement,
                   const Values& values) {
  Result result(
      PQexecPrepared(conn, statement, kRecordColumnCount, values.get(), nullptr, nullptr, 0));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const Kind kind = PQstatus(conn) == CONNECTION_OK ? Kind::Other : Kind::Unreachable;
    throw RecordStoreError(kind, name, Trimmed(PQerrorMessage(conn)));
  }
  return result;
}

// The types of the record's columns as parameters: text, integer (23) and
// bigint (20), so that a statement need not use all of them.
constexpr Oid kText = 25, kInteger = 23, kBigint = 20;
// By position: $3 and $20 are integers, $10, $16 and $18 are bigints, the others text.
constexpr Oid kRecordTypes[kRecordColumnCount] = {
    kText, kText, kInteger, kText, kText, kText,   kText, kText,   kText, kBigint,
    kText, kText, kText,    kText, kText, kBigint, kText, kBigint, kText, kInteger};

// A prepared statement belongs to its connection, so a new connection needs all three prepared
// again.
void Prepare(pg_conn* conn, const std::string& name, const char* statement,
             const std::string& sql) {
  Result result(PQprepare(conn, statement, sql.c_str(), kRecordColumnCount, kRecordTypes));
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
    throw RecordStoreError(Kind::Other, name, Trimmed(PQerrorMessage(conn)));
  }
}

}  // namespace

// Gives a ready store or throws. Each failure closes the connection here, because the destructor
// does not run for an object whose constructor threw. name_ is set first so that every error can
// name the server.
PostgresStore::PostgresStore(const std::string& url) : name_(UrlForMessages(url)) {
  // A server that does not answer is given up after 5 s unless the URL says
  // otherwise; the records wait on the station meanwhile.
  const char* const keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  // With the last argument at 1, libpq expands the URL given as dbname in place. Later settings
  // win, so the URL must stay behind the two defaults it may override.
  const char* const values[] = {"5", "volmar50", url.c_str(), nullptr};
  conn_ = PQconnectdbParams(keys, values, 1);
  if (conn_ == nullptr) throw RecordStoreError(Kind::Unreachable, name_, "out of memory");
  if (PQstatus(conn_) != CONNECTION_OK) {
    // Copied before PQfinish, which frees the memory the message lives in.
    const std::string reason = Trimmed(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw RecordStoreError(Kind::Unreachable, name_, reason);
  }
  try {
    // Silences the notice that CREATE TABLE IF NOT EXISTS raises when the table is already there,
    // which libpq would print on stderr.
    Run(conn_, name_, "SET client_min_messages = warning", 0, nullptr);
    // Each pass applies at most one migration, and the last pass finds the schema current: an
    // empty database goes from 0 to 1 in the first pass and leaves in the second.
    for (;;) {
      Run(conn_, name_, "BEGIN", 0, nullptr);
      try {
        const char* lock[] = {kMigrationLock};
        // The server drops this lock at COMMIT or ROLLBACK. It has to be taken before the version
        // is read, or two stations could both see the old version and run the same migration.
        Run(conn_, name_, "SELECT pg_advisory_xact_lock($1::bigint)", 1, lock);
        Run(conn_, name_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", 0,
            nullptr);
        const Result read =
            Run(conn_, name_, "SELECT max(version) FROM schema_version", 0, nullptr);
        // max() over an empty table yields one row holding NULL; that counts as version 0, so the
        // first migration applies.
        const int version =
            PQgetisnull(read.get(), 0, 0) != 0 ? 0 : std::stoi(PQgetvalue(read.get(), 0, 0));
        if (version > kSchemaVersion) {
          throw RecordStoreError(Kind::NewerSchema, name_,
                                 "written by a newer program (schema " + std::to_string(version) +
                                     ", this program knows up to " +
                                     std::to_string(kSchemaVersion) + ")");
        }
        if (version == kSchemaVersion) {
          Run(conn_, name_, "COMMIT", 0, nullptr);
          break;
        }
        // PQexec instead of Run, because a migration holds several statements and PQexecParams
        // accepts only one.
        Result migrated(PQexec(conn_, kMigrations[version]));
        if (PQresultStatus(migrated.get()) != PGRES_COMMAND_OK) {
          throw RecordStoreError(Kind::Other, name_, Trimmed(PQerrorMessage(conn_)));
        }
        const std::string next = std::to_string(version + 1);
        const char* params[] = {next.c_str()};
        // Delete and insert keep the table at one row. Both commit together with the migration, so
        // the stored version and the tables cannot drift apart.
        Run(conn_, name_, "DELETE FROM schema_version", 0, nullptr);
        Run(conn_, name_, "INSERT INTO schema_version (version) VALUES ($1::integer)", 1, params);
        Run(conn_, name_, "COMMIT", 0, nullptr);
      } catch (...) {
        // The outcome is ignored: the error already in flight is the one worth reporting, and on a
        // lost connection the server rolls back by itself.
        Result rolled_back(PQexec(conn_, "ROLLBACK"));
        throw;
      }
    }
    Prepare(conn_, name_, "start", kInsert);
    Prepare(conn_, name_, "complete",
            std::string("UPDATE records SET ") + kFinishColumns + " WHERE uuid = $1");
    // A new UUID is inserted whole. A known one is updated only if the stored copy is unfinished
    // and the incoming one finished, so a repeat or a late unfinished copy leaves a finished
    // record as it is. In those cases the statement still succeeds, with no row changed.
    Prepare(conn_, name_, "put",
            std::string(kInsert) +
                " ON CONFLICT (uuid) DO UPDATE SET version = excluded.version,"
                " outcome = excluded.outcome, messages = excluded.messages,"
                " ended_utc = excluded.ended_utc, duration_ms = excluded.duration_ms,"
                " file_name = excluded.file_name, file_size = excluded.file_size,"
                " file_sha256 = excluded.file_sha256, retried_blocks = excluded.retried_blocks"
                " WHERE records.ended_utc IS NULL AND excluded.ended_utc IS NOT NULL");
  } catch (...) {
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

PostgresStore::~PostgresStore() {
  PQfinish(conn_);
}

// A UUID already stored makes this throw; Put is the call that accepts repeats.
void PostgresStore::Start(const Record& record) {
  RunPrepared(conn_, name_, "start", Values(record));
}

void PostgresStore::Complete(const Record& record) {
  const Result result = RunPrepared(conn_, name_, "complete", Values(record));
  // An UPDATE that matches no row still succeeds, so only the row count shows that the record was
  // not started on this server.
  if (std::string_view(PQcmdTuples(result.get())) == "0") {
    throw RecordStoreError(Kind::Other, name_, "no started record " + record.uuid);
  }
}

void PostgresStore::Put(const Record& record) {
  RunPrepared(conn_, name_, "put", Values(record));
}

// All or nothing: one failing record undoes those before it, so the caller can send the whole list
// again.
void PostgresStore::PutAll(const std::vector<Record>& records) {
  Run(conn_, name_, "BEGIN", 0, nullptr);
  try {
    for (const Record& record : records) Put(record);
    Run(conn_, name_, "COMMIT", 0, nullptr);
  } catch (...) {
    Result rolled_back(PQexec(conn_, "ROLLBACK"));
    throw;
  }
}

std::vector<Record> PostgresStore::Find(const RecordFilter& f) {
  // Fixed text with placeholders, never a value; the parameters are numbered
  // in the order the filters are used.
  std::vector<std::string> values;
  std::string where;
  // The value is pushed first, so the new size is its placeholder number: unit and since_us give "
  // WHERE unit = $1 AND started_utc >= $2".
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
  // Compared as text, which is time order thanks to UtcText's fixed width. The start of the range
  // is included, its end is not.
  if (f.since_us) add("started_utc >=", UtcText(*f.since_us));
  if (f.until_us) add("started_utc <", UtcText(*f.until_us));
  std::string sql = std::string("SELECT ") + kRecordColumns + " FROM records" + where;
  if (f.limit) {
    values.push_back(std::to_string(*f.limit));
    // The inner query picks the newest rows, and the outer one returns them oldest first: with
    // limit 2 and starts 1, 2 and 3 the result is 2, 3. The uuid settles the order of equal
    // starts.
    sql = "SELECT * FROM (" + sql + " ORDER BY started_utc DESC, uuid DESC LIMIT $" +
          std::to_string(values.size()) + "::bigint) AS newest";
  }
  sql += " ORDER BY started_utc, uuid";
  // Taken only now that values has stopped growing, since a push_back could move the strings.
  std::vector<const char*> params;
  for (const std::string& value : values) params.push_back(value.c_str());
  const Result result =
      Run(conn_, name_, sql.c_str(), static_cast<int>(params.size()), params.data());
  std::vector<Record> records;
  const int rows = PQntuples(result.get());
  records.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) records.push_back(ReadRecord(result.get(), row));
  return records;
}

}  // namespace volmar::records
