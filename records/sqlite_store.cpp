/*
 * Keeps the records in an SQLite file and tracks which of them the server still needs. The
 * constructor checks whose file it is, brings the schema up to date and prepares the statements;
 * the calls then borrow them through Use, which binds, steps and resets. Completing a record
 * raises its revision, and a row waits while its forwarded_revision is lower. A forwarder takes
 * rows from Pending and hands them back to MarkForwarded with the revisions it was given. SQLite's
 * error codes leave as RecordStoreError.
 */
#include "records/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "records/record_columns.h"

namespace volmar::records {

namespace {

// "VM50": tells a records file from another program's SQLite file.
constexpr int kApplicationId = 0x564D3530;
// How long a write waits for another process that holds the file.
constexpr int kBusyTimeoutMs = 5000;

// Each migration brings the schema from its index to the next version, in a
// transaction of its own.
constexpr const char* kMigrations[] = {
    // 1: the records, waiting for the server until their revision is forwarded.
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
    " duration_ms INTEGER,"
    " station TEXT NOT NULL,"
    " login TEXT NOT NULL,"
    " program_version TEXT NOT NULL,"
    " port_device TEXT NOT NULL,"
    " port_adapter TEXT NOT NULL,"
    " baud INTEGER NOT NULL,"
    " file_name TEXT,"
    " file_size INTEGER,"
    " file_sha256 TEXT,"
    " retried_blocks INTEGER NOT NULL,"
    " revision INTEGER NOT NULL DEFAULT 1,"
    " forwarded_revision INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX records_by_unit ON records (unit, started_utc);"
    "CREATE INDEX records_by_address ON records (address, started_utc);"
    "CREATE INDEX records_by_started ON records (started_utc);"
    "CREATE INDEX records_waiting ON records (started_utc) WHERE forwarded_revision < revision;",
};
// One entry makes this 1. A schema change is appended as a new entry: files already past a step
// never run it again, so an edited one would not reach them.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

using Kind = RecordStoreError::Kind;

// The low byte is the primary code, the bits above it the extended detail: SQLITE_BUSY_SNAPSHOT,
// 517, masks to 5, SQLITE_BUSY. Without the mask extended codes would fall through to Other.
Kind KindOf(int code) {
  switch (code & 0xFF) {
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

// Must be called before anything else uses the connection, since sqlite3_errmsg tells of the
// latest call. db may be null when opening gave no handle; the code's general text serves then.
std::string ReasonOf(int code, sqlite3* db) {
  switch (KindOf(code)) {
    case Kind::Corrupt:
      return "not a records database, or damaged (" + std::string(sqlite3_errstr(code)) + ")";
    case Kind::Locked:
      return "locked by another program for more than " + std::to_string(kBusyTimeoutMs / 1000) +
             " s";
    case Kind::NotWritable:
      return "the file or its folder cannot be written (" + std::string(sqlite3_errstr(code)) + ")";
    default:
      return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  }
}

// A prepared statement, reset when the scope that used it ends.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const std::string& sql, const std::string& path) {
    // The persistent flag tells SQLite that the statement will be kept and used many times.
    const int code = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (code != SQLITE_OK) throw RecordStoreError(KindOf(code), path, ReasonOf(code, db));
  }
  // Finalizing null does nothing, so default-made and moved-from statements need no test.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  // Swaps, so the statement held before is finalized when the moved-from object goes.
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

// Holds the prepared statements of one connection; they must be gone before it is closed, so the
// store resets this object first.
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
  // Find's statements, one per set of filters in use.
  std::map<unsigned, Statement> find;
};

namespace {

// Binds and steps through a statement, resetting it afterwards.
class Use {
 public:
  // Keeps references and borrowed pointers only: the statement and the path must outlive it. One
  // statement can serve one Use at a time, because the end of either would reset it for both.
  Use(sqlite3* db, const Statement& statement, const std::string& path)
      : db_(db), stmt_(statement.get()), path_(path) {}
  ~Use() {
    // The reset ends the statement's hold on the file even when a step threw or rows were left
    // unread. Its return value only repeats the step's error.
    sqlite3_reset(stmt_);
    // A reset keeps the bound values; clearing them stops one record's values from showing up in
    // the next use.
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  void Text(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass temporaries such as
    // UtcText's result. An empty string is bound as empty text, not as NULL, which the NOT NULL
    // columns rely on.
    Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT));
  }
  void Int(int index, int64_t value) { Check(sqlite3_bind_int64(stmt_, index, value)); }
  void Null(int index) { Check(sqlite3_bind_null(stmt_, index)); }
  // True while there is a row.
  bool Step() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    throw RecordStoreError(KindOf(code), path_, ReasonOf(code, db_));
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  void Check(int code) {
    if (code != SQLITE_OK) throw RecordStoreError(KindOf(code), path_, ReasonOf(code, db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  const std::string& path_;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  // The text is fetched before its length, because the fetch may convert the value and
  // sqlite3_column_bytes then counts the converted form. NULL comes back as an empty string.
  const auto* text = sqlite3_column_text(stmt, column);
  return text == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(text),
                                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Tells NULL from an empty text, which ColumnText cannot. Asked before the value is read, as a
// conversion leaves the reported type undefined.
bool ColumnIsNull(sqlite3_stmt* stmt, int column) {
  return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

// Binds the record's 20 columns from ?1 on, in kRecordColumns' order.
void BindRecord(Use& use, const Record& r) {
  use.Text(1, r.uuid);
  use.Text(2, r.unit);
  use.Int(3, r.address);
  use.Text(4, r.version);
  use.Text(5, r.procedure);
  use.Text(6, RecordOutcomeName(r.outcome));
  use.Text(7, MessagesToJson(r.messages));
  use.Text(8, UtcText(r.started_us));
  // NULL marks a run without an end; the put statement tests this column to see which record is
  // further on.
  if (r.ended_us) {
    use.Text(9, UtcText(*r.ended_us));
  } else {
    use.Null(9);
  }
  if (r.duration_ms) {
    use.Int(10, *r.duration_ms);
  } else {
    use.Null(10);
  }
  use.Text(11, r.station);
  use.Text(12, r.login);
  use.Text(13, r.program_version);
  use.Text(14, r.port_device);
  use.Text(15, r.port_adapter);
  use.Int(16, r.baud);
  if (r.file) {
    use.Text(17, r.file->name);
    use.Int(18, static_cast<int64_t>(r.file->size));
    use.Text(19, r.file->sha256);
  } else {
    use.Null(17);
    use.Null(18);
    use.Null(19);
  }
  use.Int(20, r.retried_blocks);
}

// Reverses BindRecord, but result columns count from 0 where parameters count from 1: the uuid is
// ?1 there and column 0 here. Values that cannot be understood do not fail the query: an unknown
// outcome reads as interrupted, an unreadable start as 0 and an unreadable end as none.
Record ReadRecord(sqlite3_stmt* s) {
  Record r;
  r.uuid = ColumnText(s, 0);
  r.unit = ColumnText(s, 1);
  r.address = static_cast<uint8_t>(sqlite3_column_int(s, 2));
  r.version = ColumnText(s, 3);
  r.procedure = ColumnText(s, 4);
  r.outcome = RecordOutcomeFromName(ColumnText(s, 5)).value_or(RecordOutcome::Interrupted);
  r.messages = MessagesFromJson(ColumnText(s, 6));
  r.started_us = ParseUtcText(ColumnText(s, 7)).value_or(0);
  if (!ColumnIsNull(s, 8)) r.ended_us = ParseUtcText(ColumnText(s, 8));
  if (!ColumnIsNull(s, 9)) r.duration_ms = sqlite3_column_int64(s, 9);
  r.station = ColumnText(s, 10);
  r.login = ColumnText(s, 11);
  r.program_version = ColumnText(s, 12);
  r.port_device = ColumnText(s, 13);
  r.port_adapter = ColumnText(s, 14);
  r.baud = static_cast<uint32_t>(sqlite3_column_int64(s, 15));
  // The name alone decides whether there is a file, as the three file columns are written or left
  // NULL together.
  if (!ColumnIsNull(s, 16)) {
    r.file = SentFile{ColumnText(s, 16), static_cast<uint64_t>(sqlite3_column_int64(s, 17)),
                      ColumnText(s, 18)};
  }
  r.retried_blocks = static_cast<uint32_t>(sqlite3_column_int64(s, 19));
  return r;
}

// The filters of a query in a fixed order: bit i set when filter i is used,
// bound as ?i+1. The limit is ?8.
enum FilterBit : unsigned {
  kUnit = 1U << 0,
  kAddress = 1U << 1,
  kProcedure = 1U << 2,
  kOutcome = 1U << 3,
  kStation = 1U << 4,
  kSince = 1U << 5,
  kUntil = 1U << 6,
  kLimit = 1U << 7,
};

// Depends on which fields are set, not on their values, so it can key the cached statements: unit
// and limit give 1 + 128 = 129 for any unit.
unsigned FilterMask(const RecordFilter& f) {
  return (f.unit ? kUnit : 0U) | (f.address ? kAddress : 0U) | (f.procedure ? kProcedure : 0U) |
         (f.outcome ? kOutcome : 0U) | (f.station ? kStation : 0U) | (f.since_us ? kSince : 0U) |
         (f.until_us ? kUntil : 0U) | (f.limit ? kLimit : 0U);
}

// The query for a set of filters: fixed text with placeholders, never a value.
std::string FindSql(unsigned mask) {
  // Entry i belongs to bit i and placeholder ?i+1, so a new filter must be put in at the same
  // place in all three. Times compare as text, which needs UtcText's output to sort in time order.
  static constexpr const char* kConditions[] = {
      "unit = ?1",    "address = ?2",      "procedure = ?3",   "outcome = ?4",
      "station = ?5", "started_utc >= ?6", "started_utc < ?7",
  };
  std::string where;
  // Mask 33, unit and since, gives " WHERE unit = ?1 AND started_utc >= ?6". The limit's bit has
  // no entry here and is handled below.
  for (unsigned i = 0; i < std::size(kConditions); ++i) {
    if ((mask & (1U << i)) == 0) continue;
    where += where.empty() ? " WHERE " : " AND ";
    where += kConditions[i];
  }
  const std::string select = std::string("SELECT ") + kRecordColumns + " FROM records" + where;
  if ((mask & kLimit) == 0) return select + " ORDER BY started_utc, uuid";
  // The inner query counts the limit from the newest record back, the outer one turns the chosen
  // rows to oldest first. The uuid settles equal start times, so the cut falls on the same rows
  // each time.
  return "SELECT * FROM (" + select + " ORDER BY started_utc DESC, uuid DESC LIMIT ?8)" +
         " ORDER BY started_utc, uuid";
}

}  // namespace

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

namespace {

// sqlite3_exec runs every statement in the text, which a migration of several needs; preparing it
// would take the first alone.
void Exec(sqlite3* db, const char* sql, const std::string& path) {
  const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) throw RecordStoreError(KindOf(code), path, ReasonOf(code, db));
}

// Use is declared after the statement and so destroyed before it: the reset comes before the
// finalize.
int PragmaInt(sqlite3* db, const char* sql, const std::string& path) {
  Statement statement(db, sql, path);
  Use use(db, statement, path);
  return use.Step() ? sqlite3_column_int(use.get(), 0) : 0;
}

// Counts the schema's rows, so an index or a view also shows that the file is in use.
bool HasTables(sqlite3* db, const std::string& path) {
  Statement statement(db, "SELECT count(*) FROM sqlite_schema", path);
  Use use(db, statement, path);
  return use.Step() && sqlite3_column_int(use.get(), 0) > 0;
}

}  // namespace

// An exception here means that the destructor will not run, so each failure after the open closes
// the connection itself.
SqliteStore::SqliteStore(const std::string& path) : path_(path) {
  const std::filesystem::path file(path);
  std::error_code error;
  // A bare file name has no parent and uses the current folder; a folder that exists already is no
  // error.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    throw RecordStoreError(Kind::NotWritable, path,
                           "its folder cannot be created (" + error.message() + ")");
  }
  // Asked before SQLite opens it, for the plain reason; where the folder's
  // mode does not stop the writer (root), SQLite's own refusal tells.
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  // The folder matters as well as the file, because SQLite creates its log and index files there.
  // AT_EACCESS tests the effective user, as opening a file does.
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw RecordStoreError(
        Kind::NotWritable, path,
        "its folder cannot be written (" + std::string(std::strerror(errno)) + ")");
  }
  // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one store at
  // the same time.
  const int opened =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (opened != SQLITE_OK) {
    // A failed open usually still gives a handle. It holds the message, so the reason is read
    // first, and it has to be closed all the same.
    const std::string reason = ReasonOf(opened, db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw RecordStoreError(KindOf(opened), path, reason);
  }
  try {
    // Set before the first statement, so that the checks and the migration wait for a busy file
    // too.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // Before the first read: a reader of a file in WAL mode would leave its
    // index and log files beside it.
    if (sqlite3_db_readonly(db_, "main") == 1) {
      // SQLite opens a write-protected file for reading although READWRITE was asked for, so the
      // open reported no fault.
      throw RecordStoreError(Kind::NotWritable, path, "the file cannot be written");
    }
    // Read before anything is written: a file of another program or of a
    // newer schema stays exactly as it is.
    const int version = PragmaInt(db_, "PRAGMA user_version", path);
    const int application = PragmaInt(db_, "PRAGMA application_id", path);
    // A new, empty file has id 0 and no tables and passes; id 0 with tables, or another id,
    // belongs to something else. This comes before the version test, since another program's
    // user_version means nothing here.
    if (application != kApplicationId && (application != 0 || HasTables(db_, path))) {
      throw RecordStoreError(Kind::Corrupt, path, "not a records database of this program");
    }
    if (version > kSchemaVersion) {
      throw RecordStoreError(Kind::NewerSchema, path,
                             "written by a newer program (schema " + std::to_string(version) +
                                 ", this program knows up to " + std::to_string(kSchemaVersion) +
                                 ")");
    }
    // WAL: readers never wait for the writer, and a commit is one append.
    // FULL syncs each commit, so that a power cut loses no started record.
    Exec(db_, "PRAGMA journal_mode = WAL", path);
    Exec(db_, "PRAGMA synchronous = FULL", path);
    // A new file has version 0 and runs step 0, which leaves it at 1. A file at kSchemaVersion
    // skips the loop.
    for (int step = version; step < kSchemaVersion; ++step) {
      // IMMEDIATE takes the write lock at once, so the version read next cannot change before the
      // commit.
      Exec(db_, "BEGIN IMMEDIATE", path);
      try {
        // Another process may have migrated while this one waited.
        const int now = PragmaInt(db_, "PRAGMA user_version", path);
        if (now == step) {
          Exec(db_, kMigrations[step], path);
          // The id is set in the transaction that makes the tables: if that is undone, the file
          // does not end up with one and not the other.
          if (step == 0) {
            Exec(db_, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str(), path);
          }
          // PRAGMA takes no parameters; the number is the program's own.
          Exec(db_, ("PRAGMA user_version = " + std::to_string(step + 1)).c_str(), path);
        }
        Exec(db_, "COMMIT", path);
      } catch (...) {
        // Called directly and not through Exec, so that a failing rollback cannot replace the
        // exception being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
    // Prepared only now, because preparing needs the tables and columns the migrations create.
    statements_ = std::make_unique<Statements>();
    Statements& s = *statements_;
    const std::string placeholders =
        "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
        "?20";
    s.start = Statement(
        db_,
        std::string("INSERT INTO records (") + kRecordColumns + ") VALUES (" + placeholders + ")",
        path);
    // Takes the same 20 bindings as the insert although it names fewer. Its use of ?20 sets the
    // parameter count to 20; with a lower highest number BindRecord would bind out of range. The
    // raised revision makes a row that was forwarded as started wait again.
    s.complete = Statement(db_,
                           "UPDATE records SET version = ?4, outcome = ?6, messages = ?7,"
                           " ended_utc = ?9, duration_ms = ?10, file_name = ?17,"
                           " file_size = ?18, file_sha256 = ?19, retried_blocks = ?20,"
                           " revision = revision + 1 WHERE uuid = ?1",
                           path);
    // A new uuid is inserted. For a known one the update runs only when the stored row has no end
    // and the new one has; otherwise nothing changes and no error is raised. What was fixed at the
    // start, such as unit and station, keeps its stored value.
    s.put = Statement(db_,
                      std::string("INSERT INTO records (") + kRecordColumns + ") VALUES (" +
                          placeholders +
                          ") ON CONFLICT (uuid) DO UPDATE SET version = excluded.version,"
                          " outcome = excluded.outcome, messages = excluded.messages,"
                          " ended_utc = excluded.ended_utc, duration_ms = excluded.duration_ms,"
                          " file_name = excluded.file_name, file_size = excluded.file_size,"
                          " file_sha256 = excluded.file_sha256,"
                          " retried_blocks = excluded.retried_blocks, revision = revision + 1"
                          " WHERE records.ended_utc IS NULL AND excluded.ended_utc IS NOT NULL",
                      path);
    // The revision is read with the row, so that marking can name exactly the state that was read.
    // The same rows come back until they are marked.
    s.pending = Statement(db_,
                          std::string("SELECT ") + kRecordColumns +
                              ", revision FROM records WHERE forwarded_revision < revision"
                              " ORDER BY started_utc LIMIT ?1",
                          path);
    s.count_pending =
        Statement(db_, "SELECT count(*) FROM records WHERE forwarded_revision < revision", path);
    // Records the revision that was sent, not the current one: if revision 1 was read and the run
    // completed meanwhile, the row is 1 of 2 and still waits. The second condition keeps a late
    // mark from lowering the number.
    s.mark = Statement(db_,
                       "UPDATE records SET forwarded_revision = ?2"
                       " WHERE uuid = ?1 AND forwarded_revision < ?2",
                       path);
    s.begin = Statement(db_, "BEGIN IMMEDIATE", path);
    s.commit = Statement(db_, "COMMIT", path);
    s.rollback = Statement(db_, "ROLLBACK", path);
  } catch (...) {
    statements_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteStore::~SqliteStore() {
  // The statements go first, since sqlite3_close_v2 puts off the real close while any is left.
  statements_.reset();
  sqlite3_close_v2(db_);
}

// A uuid that is there already breaks the primary key and throws; unlike Put, this never updates.
void SqliteStore::Start(const Record& record) {
  Use use(db_, statements_->start, path_);
  BindRecord(use, record);
  use.Step();
}

void SqliteStore::Complete(const Record& record) {
  Use use(db_, statements_->complete, path_);
  BindRecord(use, record);
  use.Step();
  // An update that matches no row is no error to SQLite, so the count of changed rows has to tell.
  if (sqlite3_changes(db_) == 0) {
    throw RecordStoreError(Kind::Other, path_, "no started record " + record.uuid);
  }
}

void SqliteStore::Put(const Record& record) {
  Use use(db_, statements_->put, path_);
  BindRecord(use, record);
  use.Step();
}

// Either all the records are stored or, when one fails, none of them.
void SqliteStore::PutAll(const std::vector<Record>& records) {
  InTransaction([&] {
    for (const Record& record : records) Put(record);
  });
}

std::vector<Record> SqliteStore::Find(const RecordFilter& filter) {
  const unsigned mask = FilterMask(filter);
  auto found = statements_->find.find(mask);
  // Prepared on the first query with this set of filters and kept for later ones. If preparing
  // throws, nothing has been added to the map.
  if (found == statements_->find.end()) {
    found = statements_->find.emplace(mask, Statement(db_, FindSql(mask), path_)).first;
  }
  Use use(db_, found->second, path_);
  // Only the placeholders in the statement's text are bound, each at the fixed number FindSql gave
  // it.
  if (filter.unit) use.Text(1, *filter.unit);
  if (filter.address) use.Int(2, *filter.address);
  if (filter.procedure) use.Text(3, *filter.procedure);
  if (filter.outcome) use.Text(4, RecordOutcomeName(*filter.outcome));
  if (filter.station) use.Text(5, *filter.station);
  if (filter.since_us) use.Text(6, UtcText(*filter.since_us));
  if (filter.until_us) use.Text(7, UtcText(*filter.until_us));
  if (filter.limit) use.Int(8, static_cast<int64_t>(*filter.limit));
  std::vector<Record> records;
  while (use.Step()) records.push_back(ReadRecord(use.get()));
  return records;
}

std::vector<SqliteStore::Waiting> SqliteStore::Pending(size_t limit) {
  Use use(db_, statements_->pending, path_);
  use.Int(1, static_cast<int64_t>(limit));
  std::vector<Waiting> waiting;
  while (use.Step()) {
    // The revision follows the 20 record columns, 0 to 19, and so is column kRecordColumnCount.
    waiting.push_back({ReadRecord(use.get()), sqlite3_column_int64(use.get(), kRecordColumnCount)});
  }
  return waiting;
}

size_t SqliteStore::CountPending() {
  Use use(db_, statements_->count_pending, path_);
  return use.Step() ? static_cast<size_t>(sqlite3_column_int64(use.get(), 0)) : 0;
}

void SqliteStore::MarkForwarded(const std::vector<Waiting>& forwarded) {
  InTransaction([&] {
    // Rows deserve one transaction together: a commit syncs to disk, and one for the whole batch
    // costs less than one for each row.
    for (const Waiting& w : forwarded) {
      Use use(db_, statements_->mark, path_);
      use.Text(1, w.record.uuid);
      use.Int(2, w.revision);
      use.Step();
    }
  });
}

// Runs work between BEGIN and COMMIT and undoes it on any exception. SQLite does not nest
// transactions, so work must not call PutAll or MarkForwarded.
void SqliteStore::InTransaction(const std::function<void()>& work) {
  {
    // Outside the try block: when BEGIN fails there is no transaction to roll back. The inner
    // scope resets the statement before work starts.
    Use begin(db_, statements_->begin, path_);
    begin.Step();
  }
  try {
    work();
    // Inside the try block, because a COMMIT that fails can leave the transaction open, and the
    // next BEGIN would then be refused.
    Use commit(db_, statements_->commit, path_);
    commit.Step();
  } catch (...) {
    Use rollback(db_, statements_->rollback, path_);
    try {
      rollback.Step();
    } catch (const RecordStoreError&) {
      // The transaction is gone already; the first fault is the one to tell.
    }
    throw;
  }
}

}  // namespace volmar::records
