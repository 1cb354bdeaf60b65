#include "records/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "records/record_checks.h"
#include "records/record_columns.h"
#include "records/unit_yields.h"

namespace volmar::records {

namespace {

using Kind = RecordStoreError::Kind;
using SteadyClock = std::chrono::steady_clock;

// "VM50": tells a records file from another program's SQLite file.
constexpr int kApplicationId = 0x564D3530;
// How long a statement waits for another process that holds the file.
constexpr std::chrono::milliseconds kBusyTimeout(5000);

// The forwarding columns, the station's own: a record waits for the server
// until its revision is forwarded.
constexpr const char* kForwardingColumns =
    " revision INTEGER NOT NULL DEFAULT 1, forwarded_revision INTEGER NOT NULL DEFAULT 0";
constexpr const char* kIndexes =
    "CREATE INDEX records_by_unit ON records (unit, started_utc);"
    "CREATE INDEX records_by_address ON records (address, started_utc);"
    "CREATE INDEX records_by_started ON records (started_utc);"
    "CREATE INDEX records_waiting ON records (started_utc) WHERE forwarded_revision < revision;";
constexpr const char* kSlotIndex =
    "CREATE INDEX records_by_slot ON records (slot_name, started_utc)";

// The table of a new file, at the newest schema.
std::string CreateSql() {
  std::string sql = "CREATE TABLE records (";
  for (const RecordColumn& column : RecordColumns()) {
    sql += std::string(" ") + column.name + " " + column.sqlite_type + ",";
  }
  return sql + kForwardingColumns + ");" + kIndexes + kSlotIndex + ";" +
         RecordChecksTableSql(SqlDialect::Sqlite) + ";" + RecordsForYieldIndexSql() + ";" +
         RecordValuesIndexSql() + ";" + UnitYieldsTableSql(SqlDialect::Sqlite) + ";" +
         RecordsByOutcomeIndexSql() + ";";
}

std::string AddColumnSql(const char* name) {
  return std::string("ALTER TABLE records ADD COLUMN ") + name + " " +
         RecordColumnNamed(name).sqlite_type;
}

// Each upgrade brings a file from its index + 1 to the next version; a new
// file is made at the newest version at once.
const std::vector<std::string>& Upgrades() {
  static const std::vector<std::string> upgrades = {
      // 1 -> 2: the file's own size beside the bytes sent.
      AddColumnSql("file_whole_size"),
      // 2 -> 3: the test plan a run followed.
      AddColumnSql("plan_name") + ";" + AddColumnSql("plan_revision") + ";" +
          AddColumnSql("plan_sha256") + ";" + AddColumnSql("plan_steps"),
      // 3 -> 4: the station's fixture a run was on.
      AddColumnSql("slot_name") + ";" + AddColumnSql("slot_index") + ";" + kSlotIndex,
      // 4 -> 5: the plan runs' steps and measurements as rows, filled by
      // FillChecks from the records there are, and the index the yield reads.
      RecordChecksTableSql(SqlDialect::Sqlite) + ";" + RecordsForYieldIndexSql() + ";" +
          RecordValuesIndexSql(),
      // 5 -> 6: each unit's yield kept with its records, worked out from the
      // records there are, and the records by outcome.
      UnitYieldsTableSql(SqlDialect::Sqlite) + ";" + FillUnitYieldsSql(SqlDialect::Sqlite) + ";" +
          RecordsByOutcomeIndexSql(),
  };
  return upgrades;
}
int SchemaVersion() {
  return static_cast<int>(Upgrades().size()) + 1;
}
// The version that brought the table of checks.
constexpr int64_t kChecksVersion = 5;
// The version that brought the units' yields.
constexpr int64_t kUnitYieldsVersion = 6;

// SQLite's own words for a result.
std::string SqliteText(int code) {
  return sqlite3_errstr(code);
}

// One connection to the file: its handle, the file's name for messages and
// how long its last statement waited for another process.
class Database {
 public:
  explicit Database(std::string path, bool reading = false)
      : path_(std::move(path)), reading_(reading) {
    // Connections read on several threads at once would all wait on the one
    // lock that SQLite's memory counters take on every allocation; nothing
    // here reads those counters. Said before SQLite starts (the first open),
    // else refused and harmless.
    static const int uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    static_cast<void>(uncounted);
  }
  ~Database() { sqlite3_close_v2(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3*& handle() { return db_; }
  sqlite3* db() const { return db_; }
  const std::string& path() const { return path_; }

  // Waits as SQLite's own busy timeout does, measuring the wait.
  void WaitWhenBusy() { sqlite3_busy_handler(db_, &Database::OnBusy, this); }
  // For a call that SQLite refuses at once: the busy handler's wait before
  // attempt `attempt` + 1; false when the time is up.
  bool WaitOnceMore(int attempt) { return OnBusy(this, attempt) != 0; }
  void Close() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  void StartStatement() { waited_ = SteadyClock::duration::zero(); }

  [[noreturn]] void Fail(int code) const {
    throw RecordStoreError(KindOf(code), path_, ReasonOf(code));
  }
  void Check(int code) const {
    if (code != SQLITE_OK) Fail(code);
  }

  Kind KindOf(int code) const {
    const int system = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    switch (code & 0xFF) {
      case SQLITE_FULL:
        return Kind::Full;
      case SQLITE_IOERR:
        return system == ENOSPC || system == EDQUOT ? Kind::Full : Kind::Other;
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
        return Kind::Corrupt;
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return Kind::Locked;
      case SQLITE_READONLY:
      case SQLITE_CANTOPEN:
      case SQLITE_PERM:
        return Kind::NotWritable;
      default:
        return Kind::Other;
    }
  }

  std::string ReasonOf(int code) const {
    switch (KindOf(code)) {
      case Kind::Full:
        return sqlite3_system_errno(db_) == EDQUOT ? "the disk quota is exceeded"
                                                   : "no space left on device";
      case Kind::Corrupt:
        return (code & 0xFF) == SQLITE_NOTADB
                   ? "not a records database, or damaged (" + SqliteText(code) + ")"
                   : "the file is damaged (" + SqliteText(code) + ")";
      case Kind::Locked: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f",
                      std::chrono::duration<double>(waited_).count());
        return std::string("locked by another program for ") + seconds + " s";
      }
      case Kind::NotWritable:
        return (reading_ ? "the file cannot be read ("
                         : "the file or its folder cannot be written (") +
               SqliteText(code) + ")";
      default:
        return db_ != nullptr ? sqlite3_errmsg(db_) : SqliteText(code);
    }
  }

 private:
  static int OnBusy(void* data, int count) {
    auto& self = *static_cast<Database*>(data);
    const SteadyClock::time_point now = SteadyClock::now();
    if (count == 0) self.busy_since_ = now;
    self.waited_ = now - self.busy_since_;
    if (self.waited_ >= kBusyTimeout) return 0;
    // Short naps first, as SQLite's own handler takes them: most locks are
    // held for one commit.
    static constexpr int kNapsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const auto nap = std::chrono::milliseconds(
        kNapsMs[std::min<size_t>(static_cast<size_t>(count), std::size(kNapsMs) - 1)]);
    std::this_thread::sleep_for(std::min<SteadyClock::duration>(nap, kBusyTimeout - self.waited_));
    return 1;
  }

  std::string path_;
  bool reading_;
  sqlite3* db_ = nullptr;
  SteadyClock::time_point busy_since_;
  SteadyClock::duration waited_{};
};

// A prepared statement, finalized with its owner.
class Statement {
 public:
  Statement() = default;
  Statement(const Database& c, const std::string& sql) {
    c.Check(sqlite3_prepare_v3(c.db(), sql.c_str(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Binds and steps through a statement, resetting it afterwards.
class Use {
 public:
  Use(Database& c, const Statement& statement) : c_(c), stmt_(statement.get()) {
    c_.StartStatement();
  }
  ~Use() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  void Text(int index, const std::string& value) {
    c_.Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                               SQLITE_TRANSIENT));
  }
  void Int(int index, int64_t value) { c_.Check(sqlite3_bind_int64(stmt_, index, value)); }
  void Null(int index) { c_.Check(sqlite3_bind_null(stmt_, index)); }
  void Real(int index, double value) { c_.Check(sqlite3_bind_double(stmt_, index, value)); }
  // True while there is a row.
  bool Step() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) c_.Fail(code);
    return false;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  Database& c_;
  sqlite3_stmt* stmt_;
};

// Binds the record's columns from ?1 on, in RecordColumns' order; those the
// statement does not use are left out.
void BindRecord(Use& use, const Record& r) {
  const int used = sqlite3_bind_parameter_count(use.get());
  int index = 0;
  for (const RecordColumn& column : RecordColumns()) {
    if (++index > used) break;
    const ColumnValue value = column.get(r);
    if (const auto* number = std::get_if<int64_t>(&value)) {
      if (column.kind == ColumnKind::Time) {
        use.Text(index, UtcText(*number));
      } else {
        use.Int(index, *number);
      }
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      use.Text(index, *text);
    } else {
      use.Null(index);
    }
  }
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  // The text is fetched before its length, because the fetch may convert the value and
  // sqlite3_column_bytes then counts the converted form. NULL comes back as an empty string.
  const auto* text = sqlite3_column_text(stmt, column);
  return text == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(text),
                                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// The record from a row whose first columns are RecordColumns(), in order.
Record ReadRecord(sqlite3_stmt* s) {
  Record r;
  int index = 0;
  for (const RecordColumn& column : RecordColumns()) {
    const int i = index++;
    if (sqlite3_column_type(s, i) == SQLITE_NULL) continue;
    switch (column.kind) {
      case ColumnKind::Text:
        column.set(r, ColumnText(s, i));
        break;
      case ColumnKind::Integer:
        column.set(r, static_cast<int64_t>(sqlite3_column_int64(s, i)));
        break;
      case ColumnKind::Time:
        if (const auto us = ParseUtcText(ColumnText(s, i))) column.set(r, *us);
        break;
    }
  }
  return r;
}

// The filters of a query in a fixed order: bit i set when filter i is used,
// bound as ?i+1. The limit is ?9.
enum FilterBit : unsigned {
  kUnit = 1U << 0,
  kAddress = 1U << 1,
  kProcedure = 1U << 2,
  kOutcome = 1U << 3,
  kStation = 1U << 4,
  kSince = 1U << 5,
  kUntil = 1U << 6,
  kSlot = 1U << 7,
  kLimit = 1U << 8,
};

unsigned FilterMask(const RecordFilter& f) {
  return (f.unit ? kUnit : 0U) | (f.address ? kAddress : 0U) | (f.procedure ? kProcedure : 0U) |
         (f.outcome ? kOutcome : 0U) | (f.station ? kStation : 0U) | (f.since_us ? kSince : 0U) |
         (f.until_us ? kUntil : 0U) | (f.slot ? kSlot : 0U) | (f.limit ? kLimit : 0U);
}

// The query for a set of filters: fixed text with placeholders, never a value.
// `slot_name` is the column, or NULL in an older file that has none.
std::string FindSql(unsigned mask, const std::string& select_list, const std::string& slot_name) {
  const std::string conditions[] = {
      "unit = ?1",    "address = ?2",      "procedure = ?3",   "outcome = ?4",
      "station = ?5", "started_utc >= ?6", "started_utc < ?7", slot_name + " = ?8",
  };
  std::string where;
  for (unsigned i = 0; i < std::size(conditions); ++i) {
    if ((mask & (1U << i)) == 0) continue;
    where += where.empty() ? " WHERE " : " AND ";
    where += conditions[i];
  }
  const std::string select = "SELECT " + select_list + " FROM records" + where;
  if ((mask & kLimit) == 0) return select + " ORDER BY started_utc, uuid";
  return "SELECT * FROM (" + select + " ORDER BY started_utc DESC, uuid DESC LIMIT ?9)" +
         " ORDER BY started_utc, uuid";
}

void Exec(Database& c, const std::string& sql) {
  c.StartStatement();
  c.Check(sqlite3_exec(c.db(), sql.c_str(), nullptr, nullptr, nullptr));
}

int64_t QueryInt(Database& c, const char* sql) {
  const Statement statement(c, sql);
  Use use(c, statement);
  return use.Step() ? sqlite3_column_int64(use.get(), 0) : 0;
}

std::string QueryText(Database& c, const char* sql) {
  const Statement statement(c, sql);
  Use use(c, statement);
  return use.Step() ? ColumnText(use.get(), 0) : std::string();
}

// What the file says of itself.
struct SchemaState {
  int64_t application = 0;
  int64_t version = 0;
  int64_t tables = 0;
};

// Read in the transaction that is open: one snapshot, so that a file
// another process creates meanwhile is seen either empty or made.
SchemaState ReadState(Database& c) {
  return {QueryInt(c, "PRAGMA application_id"), QueryInt(c, "PRAGMA user_version"),
          QueryInt(c, "SELECT count(*) FROM sqlite_schema")};
}

// Throws unless the file is empty or a records database this program knows.
void CheckState(const Database& c, const SchemaState& state) {
  if (state.application != kApplicationId && (state.application != 0 || state.tables > 0)) {
    throw RecordStoreError(Kind::Corrupt, c.path(), "not a records database of this program");
  }
  if (state.version > SchemaVersion()) {
    throw RecordStoreError(Kind::NewerSchema, c.path(),
                           "written by a newer program (schema " + std::to_string(state.version) +
                               ", this program knows up to " + std::to_string(SchemaVersion()) +
                               ")");
  }
}

// Runs `work` between `begin` and COMMIT, rolling back when it throws.
template <typename Work>
auto Transaction(Database& c, const char* begin, Work&& work) {
  Exec(c, begin);
  try {
    auto result = work();
    Exec(c, "COMMIT");
    return result;
  } catch (...) {
    sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// The file as a URI, every byte that is not plainly safe escaped.
std::string FileUri(const std::string& path, bool immutable) {
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if (std::isalnum(c) != 0 || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

bool FolderWritable(const std::filesystem::path& file) {
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string InsertCheckSql() {
  return std::string("INSERT INTO record_checks (") + RecordChecksColumns() +
         ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
}

void BindReal(Use& use, int index, const std::optional<double>& value) {
  if (value) {
    use.Real(index, *value);
  } else {
    use.Null(index);
  }
}

void InsertChecks(Database& c, const Statement& insert, const std::string& uuid,
                  const std::vector<RecordCheck>& checks) {
  for (const RecordCheck& check : checks) {
    Use use(c, insert);
    use.Text(1, uuid);
    use.Int(2, check.step_position);
    use.Int(3, check.position);
    use.Text(4, check.step);
    use.Text(5, check.measurement);
    use.Int(6, check.passed ? 1 : 0);
    BindReal(use, 7, check.value);
    BindReal(use, 8, check.low);
    BindReal(use, 9, check.high);
    use.Text(10, check.unit);
    use.Step();
  }
}

// The checks of every plan run the file holds, into the table of checks
// that is there (the file's own, or a reader's temporary one).
void FillChecks(Database& c) {
  const Statement read(c,
                       "SELECT r.uuid, r.plan_steps FROM main.records r"
                       " WHERE r.plan_steps IS NOT NULL AND " +
                           AttemptCondition());
  const Statement insert(c, InsertCheckSql());
  Use rows(c, read);
  while (rows.Step()) {
    InsertChecks(c, insert, ColumnText(rows.get(), 0), ChecksOf(ColumnText(rows.get(), 1)));
  }
}

// Brings the file, in the write transaction that is open, to the newest
// schema: made when empty, upgraded step by step when older.
void MakeOrUpgrade(Database& c) {
  const SchemaState now = ReadState(c);
  CheckState(c, now);
  if (now.version == SchemaVersion()) return;
  if (now.version == 0) {
    Exec(c, CreateSql());
    Exec(c, "PRAGMA application_id = " + std::to_string(kApplicationId));
  } else {
    for (int64_t step = now.version; step < SchemaVersion(); ++step) {
      Exec(c, Upgrades()[static_cast<size_t>(step - 1)]);
      if (step + 1 == kChecksVersion) FillChecks(c);
    }
  }
  // PRAGMA takes no parameters; the number is the program's own.
  Exec(c, "PRAGMA user_version = " + std::to_string(SchemaVersion()));
}

// WAL: readers never wait for the writer, and a commit is one append. The
// switch takes the file's exclusive lock and, unlike a statement, can be
// refused at once while another process reads; it waits as the busy
// handler does, on the same clock.
void SwitchToWal(Database& c) {
  for (int attempt = 0;; ++attempt) {
    c.StartStatement();
    const int code = sqlite3_exec(c.db(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if ((code & 0xFF) != SQLITE_BUSY) {
      c.Check(code);
      break;
    }
    if (!c.WaitOnceMore(attempt)) c.Fail(code);
  }
  if (QueryText(c, "PRAGMA journal_mode") != "wal") {
    throw RecordStoreError(Kind::Other, c.path(), "the file cannot be put in WAL mode");
  }
}

// Makes a new file under a name of its own beside `path`, whole (WAL mode,
// schema, this program's id), and only then gives it its name: no other
// process or thread (a station's slots) ever sees it half made. When another process gave the name
// first, its file is the one kept. Where the folder takes no hard links (a FAT stick, some shares),
// nothing is left and the file is made in place.
void CreateAside(const std::string& path) {
  const std::string aside =
      path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(gettid());
  std::error_code ignored;
  std::filesystem::remove(aside, ignored);
  {
    Database made(path);
    const int opened =
        sqlite3_open_v2(aside.c_str(), &made.handle(),
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
      made.Check(opened);
      sqlite3_extended_result_codes(made.db(), 1);
      Exec(made, "PRAGMA journal_mode = WAL");
      Exec(made, "PRAGMA synchronous = FULL");
      Transaction(made, "BEGIN IMMEDIATE", [&made] {
        MakeOrUpgrade(made);
        return true;
      });
    } catch (...) {
      made.Close();
      for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(aside + suffix, ignored);
      }
      throw;
    }
    // Closing the only connection moves the log into the file and removes it.
  }
  const int linked = link(aside.c_str(), path.c_str());
  std::filesystem::remove(aside, ignored);
  if (linked != 0) return;
  // The folder's entry is synced too: a power cut must not lose the file
  // whose records were synced.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

class SqliteStore::Connection : public Database {
 public:
  using Database::Database;
  // The columns the query reads, in RecordColumns' order: a column the file
  // does not have yet (an older schema, read as it stands) reads as NULL.
  std::string select_list;
  std::string slot_name = "slot_name";
  bool keeps_unit_yields = true;
};

class SqliteStore::Statements {
 public:
  Statement start;
  Statement complete;
  Statement put;
  Statement pending;
  Statement count_pending;
  Statement mark;
  Statement begin;
  Statement commit;
  Statement rollback;
  Statement remove_checks;
  Statement insert_check;
  Statement remove_unit_yields;
  Statement refresh_unit_yields;
  // Find's statements, one per set of filters in use.
  std::map<unsigned, Statement> find;
};

std::string DefaultDatabasePath(std::string_view file_name) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  std::string folder;
  // A relative XDG_DATA_HOME is passed over in favour of HOME.
  if (data_home != nullptr && data_home[0] == '/') {
    folder = data_home;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home != nullptr ? home : "") + "/.local/share";
  }
  return folder + "/volmar50/" + std::string(file_name);
}

SqliteStore::SqliteStore(const std::string& path, Access access)
    : path_(path),
      access_(access),
      connection_(std::make_unique<Connection>(path, access == Access::Read)) {
  try {
    if (access == Access::Write) {
      OpenForWriting();
    } else {
      OpenForReading();
    }
    Prepare();
  } catch (...) {
    statements_.reset();
    connection_.reset();
    throw;
  }
}

void SqliteStore::OpenForWriting() {
  Connection& c = *connection_;
  const std::filesystem::path file(path_);
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    throw RecordStoreError(Kind::NotWritable, path_,
                           "its folder cannot be created (" + error.message() + ")");
  }
  // Asked before SQLite opens it, for the plain reason; where the folder's
  // mode does not stop the writer (root), SQLite's own refusal tells.
  if (!FolderWritable(file)) {
    throw RecordStoreError(
        Kind::NotWritable, path_,
        "its folder cannot be written (" + std::string(std::strerror(errno)) + ")");
  }
  if (!std::filesystem::exists(file, error)) CreateAside(path_);
  c.Check(sqlite3_open_v2(path_.c_str(), &c.handle(),
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr));
  c.WaitWhenBusy();
  sqlite3_extended_result_codes(c.db(), 1);
  // Before the first read: a reader of a file in WAL mode would leave its
  // index and log files beside it.
  if (sqlite3_db_readonly(c.db(), "main") == 1) {
    throw RecordStoreError(Kind::NotWritable, path_, "the file cannot be written");
  }
  // Read before anything is written: a file of another program or of a
  // newer schema stays exactly as it is. An up-to-date file, the everyday
  // case, is ready without taking the write lock.
  const SchemaState state = Transaction(c, "BEGIN", [&c] { return ReadState(c); });
  CheckState(c, state);
  // A file made here is in WAL mode from its start; one that is not (an
  // empty file left by another program) is switched in place.
  if (QueryText(c, "PRAGMA journal_mode") != "wal") SwitchToWal(c);
  // FULL syncs each commit, so that a power cut loses no started record.
  Exec(c, "PRAGMA synchronous = FULL");
  if (state.version == SchemaVersion()) return;
  // Made or brought up to date under the write lock, deciding again on what
  // the file holds now: another process may have done it meanwhile.
  Transaction(c, "BEGIN IMMEDIATE", [&c] {
    MakeOrUpgrade(c);
    return true;
  });
}

void SqliteStore::OpenForReading() {
  Connection& c = *connection_;
  const std::filesystem::path file(path_);
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    throw RecordStoreError(Kind::Other, path_, "there is no such file");
  }
  // A reader needs the log's index beside the file; SQLite makes both when
  // they are missing and the folder can be written. In a folder that cannot
  // be written (an archived store, a copy on a share) without a log, the
  // file alone holds every record and nobody can be writing it: it is read
  // as it stands, without the index.
  const bool immutable = !FolderWritable(file) && !std::filesystem::exists(path_ + "-wal", error);
  c.Check(sqlite3_open_v2(FileUri(path_, immutable).c_str(), &c.handle(),
                          SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr));
  c.WaitWhenBusy();
  sqlite3_extended_result_codes(c.db(), 1);
  // A reader reads the figures along indexes, once: a small cache keeps the
  // many readers of a report (records/read_beside.h) within the window's
  // memory.
  Exec(c, "PRAGMA cache_size = -512");
  const SchemaState state = Transaction(c, "BEGIN", [&c] { return ReadState(c); });
  CheckState(c, state);
  if (state.version == 0) throw RecordStoreError(Kind::Corrupt, path_, "it holds no records table");
  // An older file is read as it stands: what it lacks reads as NULL.
  std::set<std::string> present;
  {
    const Statement columns(c, "SELECT name FROM pragma_table_info('records')");
    Use use(c, columns);
    while (use.Step()) present.insert(ColumnText(use.get(), 0));
  }
  for (const RecordColumn& column : RecordColumns()) {
    if (!c.select_list.empty()) c.select_list += ", ";
    c.select_list += present.count(column.name) != 0 ? std::string(column.name) : "NULL";
  }
  if (present.count("slot_name") == 0) c.slot_name = "NULL";
  // A file from before the units' yields were kept is left as it is: its
  // yields are worked out from its runs.
  c.keeps_unit_yields = state.version >= kUnitYieldsVersion;
  // A file from before the table of checks gets one of the reader's own,
  // so that its figures read as those of a newer file.
  if (state.version < kChecksVersion) {
    Exec(c, RecordChecksTableSql(SqlDialect::Sqlite, true));
    if (present.count("plan_steps") != 0)
      Transaction(c, "BEGIN", [&c] {
        FillChecks(c);
        return true;
      });
  }
}

void SqliteStore::Prepare() {
  Connection& c = *connection_;
  if (c.select_list.empty()) c.select_list = RecordColumnNames();
  statements_ = std::make_unique<Statements>();
  Statements& s = *statements_;
  s.pending = Statement(c, "SELECT " + c.select_list +
                               ", revision FROM records WHERE forwarded_revision < revision"
                               " ORDER BY started_utc LIMIT ?1");
  s.count_pending =
      Statement(c, "SELECT count(*) FROM records WHERE forwarded_revision < revision");
  if (access_ == Access::Read) return;

  std::string placeholders, at_end, excluded;
  int index = 0;
  for (const RecordColumn& column : RecordColumns()) {
    const std::string number = std::to_string(++index);
    placeholders += (index > 1 ? ", ?" : "?") + number;
    if (!column.at_end) continue;
    const std::string separator = at_end.empty() ? "" : ", ";
    at_end += separator + column.name + " = ?" + number;
    excluded += separator + column.name + " = excluded." + column.name;
  }
  const std::string insert =
      "INSERT INTO records (" + RecordColumnNames() + ") VALUES (" + placeholders + ")";
  // Each write returns the unit it was of, whose yield it changes; nothing
  // when nothing was written.
  const std::string unit = " RETURNING " + UnitKeyOf("records");
  s.start = Statement(c, insert + unit);
  s.complete = Statement(
      c, "UPDATE records SET " + at_end + ", revision = revision + 1 WHERE uuid = ?1" + unit);
  s.put = Statement(c, insert + " ON CONFLICT (uuid) DO UPDATE SET " + excluded +
                           ", revision = revision + 1"
                           " WHERE records.ended_utc IS NULL AND excluded.ended_utc IS NOT NULL" +
                           unit);
  s.mark = Statement(c,
                     "UPDATE records SET forwarded_revision = ?2"
                     " WHERE uuid = ?1 AND forwarded_revision < ?2");
  s.begin = Statement(c, "BEGIN IMMEDIATE");
  s.commit = Statement(c, "COMMIT");
  s.rollback = Statement(c, "ROLLBACK");
  s.remove_checks = Statement(c, "DELETE FROM record_checks WHERE uuid = ?1");
  s.insert_check = Statement(c, InsertCheckSql());
  s.remove_unit_yields = Statement(c, RemoveUnitYieldsSql(" = ?1"));
  s.refresh_unit_yields = Statement(c, RefreshUnitYieldsSql(SqlDialect::Sqlite, " = ?1"));
}

bool SqliteStore::KeepsUnitYields() const {
  return connection_->keeps_unit_yields;
}

SqliteStore::~SqliteStore() {
  statements_.reset();
}

void SqliteStore::RefuseWhenReading() const {
  if (access_ == Access::Read) {
    throw RecordStoreError(Kind::NotWritable, path_, "opened for reading only");
  }
}

void SqliteStore::Start(const Record& record) {
  RefuseWhenReading();
  Write(record, Writing::Start);
}

void SqliteStore::Complete(const Record& record) {
  RefuseWhenReading();
  if (!Write(record, Writing::Complete)) {
    throw RecordStoreError(Kind::Other, path_, "no started record " + record.uuid);
  }
}

void SqliteStore::Put(const Record& record) {
  RefuseWhenReading();
  Write(record, Writing::Put);
}

bool SqliteStore::Write(const Record& record, Writing writing, std::set<std::string>* units_later) {
  Connection& c = *connection_;
  Statements& s = *statements_;
  const Statement& statement = writing == Writing::Start      ? s.start
                               : writing == Writing::Complete ? s.complete
                                                              : s.put;
  const auto write = [&] {
    std::optional<std::string> unit;
    {
      Use use(c, statement);
      BindRecord(use, record);
      while (use.Step()) unit = ColumnText(use.get(), 0);
    }
    if (!unit) return false;
    if (record.plan) {
      {
        Use remove(c, s.remove_checks);
        remove.Text(1, record.uuid);
        remove.Step();
      }
      InsertChecks(c, s.insert_check, record.uuid, ChecksOf(record));
    }
    // A run that has just started is no attempt yet, and a unit's kept
    // yield is of its attempts alone.
    if (writing == Writing::Start && !IsAttempt(record.outcome)) return true;
    if (units_later != nullptr) {
      units_later->insert(*unit);
    } else {
      RefreshUnit(*unit);
    }
    return true;
  };
  // A record, its checks and its unit's yield are written together.
  if (sqlite3_get_autocommit(c.db()) == 0) return write();
  bool written = false;
  InTransaction([&] { written = write(); });
  return written;
}

void SqliteStore::RefreshUnit(const std::string& unit) {
  Connection& c = *connection_;
  const Statements& s = *statements_;
  {
    Use remove(c, s.remove_unit_yields);
    remove.Text(1, unit);
    remove.Step();
  }
  Use refresh(c, s.refresh_unit_yields);
  refresh.Text(1, unit);
  refresh.Step();
}

void SqliteStore::PutAll(const std::vector<Record>& records) {
  RefuseWhenReading();
  InTransaction([&] {
    // Each unit's yield once, when all its records are in.
    std::set<std::string> units;
    for (const Record& record : records) Write(record, Writing::Put, &units);
    for (const std::string& unit : units) RefreshUnit(unit);
  });
}

std::vector<Record> SqliteStore::Find(const RecordFilter& filter) {
  const unsigned mask = FilterMask(filter);
  auto found = statements_->find.find(mask);
  if (found == statements_->find.end()) {
    found = statements_->find
                .emplace(mask, Statement(*connection_, FindSql(mask, connection_->select_list,
                                                               connection_->slot_name)))
                .first;
  }
  Use use(*connection_, found->second);
  if (filter.unit) use.Text(1, *filter.unit);
  if (filter.address) use.Int(2, *filter.address);
  if (filter.procedure) use.Text(3, *filter.procedure);
  if (filter.outcome) use.Text(4, RecordOutcomeName(*filter.outcome));
  if (filter.station) use.Text(5, *filter.station);
  if (filter.since_us) use.Text(6, UtcText(*filter.since_us));
  if (filter.until_us) use.Text(7, UtcText(*filter.until_us));
  if (filter.slot) use.Text(8, *filter.slot);
  if (filter.limit) use.Int(9, static_cast<int64_t>(*filter.limit));
  std::vector<Record> records;
  while (use.Step()) records.push_back(ReadRecord(use.get()));
  return records;
}

std::vector<FigureRow> SqliteStore::Figures(const FigureQuery& query) {
  Connection& c = *connection_;
  const Statement statement(c, query.sql);
  Use use(c, statement);
  int index = 0;
  for (const FigureParameter& parameter : query.parameters) {
    ++index;
    if (const auto* number = std::get_if<int64_t>(&parameter)) {
      use.Int(index, *number);
    } else {
      use.Text(index, std::get<std::string>(parameter));
    }
  }
  std::vector<FigureRow> rows;
  sqlite3_stmt* s = use.get();
  while (use.Step()) {
    FigureRow& row = rows.emplace_back();
    const int columns = sqlite3_column_count(s);
    for (int i = 0; i < columns; ++i) {
      switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
          row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(s, i)));
          break;
        case SQLITE_FLOAT:
          row.emplace_back(sqlite3_column_double(s, i));
          break;
        case SQLITE_NULL:
          row.emplace_back();
          break;
        default:
          row.emplace_back(ColumnText(s, i));
          break;
      }
    }
  }
  return rows;
}

std::vector<SqliteStore::Waiting> SqliteStore::Pending(size_t limit) {
  Use use(*connection_, statements_->pending);
  use.Int(1, static_cast<int64_t>(limit));
  std::vector<Waiting> waiting;
  const int revision = static_cast<int>(RecordColumns().size());
  while (use.Step()) {
    waiting.push_back({ReadRecord(use.get()), sqlite3_column_int64(use.get(), revision)});
  }
  return waiting;
}

size_t SqliteStore::CountPending() {
  Use use(*connection_, statements_->count_pending);
  return use.Step() ? static_cast<size_t>(sqlite3_column_int64(use.get(), 0)) : 0;
}

void SqliteStore::MarkForwarded(const std::vector<Waiting>& forwarded) {
  InTransaction([&] {
    for (const Waiting& w : forwarded) {
      Use use(*connection_, statements_->mark);
      use.Text(1, w.record.uuid);
      use.Int(2, w.revision);
      use.Step();
    }
  });
}

SqliteStore::Durability SqliteStore::ConnectionDurability() {
  static constexpr const char* kLevels[] = {"off", "normal", "full", "extra"};
  const int64_t level = QueryInt(*connection_, "PRAGMA synchronous");
  return {QueryText(*connection_, "PRAGMA journal_mode"),
          level >= 0 && level < 4 ? kLevels[level] : std::to_string(level)};
}

void SqliteStore::InTransaction(const std::function<void()>& work) {
  RefuseWhenReading();
  {
    Use begin(*connection_, statements_->begin);
    begin.Step();
  }
  try {
    work();
    Use commit(*connection_, statements_->commit);
    commit.Step();
  } catch (...) {
    Use rollback(*connection_, statements_->rollback);
    try {
      rollback.Step();
    } catch (const RecordStoreError&) {
      // The transaction is gone already; the first fault is the one to tell.
    }
    throw;
  }
}

}  // namespace volmar::records
