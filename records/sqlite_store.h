// The station's own records: an SQLite file in WAL mode, every statement
// prepared once and bound. Each record also waits here until it has been
// forwarded to the line's server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_store.h"

struct sqlite3;

namespace volmar::records {

// $XDG_DATA_HOME/volmar50/<file_name>, or ~/.local/share/... without it.
std::string DefaultDatabasePath(std::string_view file_name = "records.sqlite");

class SqliteStore final : public RecordStore {
 public:
  enum class Access : uint8_t {
    // Creates the file and its folder when missing and brings its schema up
    // to date; any number of processes may do so at once.
    Write,
    // Opens the file read-only, as it stands: a file of an older schema, a
    // read-only file and one in a folder that cannot be written read as
    // well. Every write is refused.
    Read,
  };
  // Opens the file at `path`. Throws RecordStoreError when it is not a
  // records database, of a newer schema, locked, or (for writing) not
  // writable; it never overwrites or repairs such a file.
  explicit SqliteStore(const std::string& path, Access access = Access::Write);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // Writes `record` as started (unfinished, "interrupted") and commits it.
  void Start(const Record& record);
  // Writes the end of the record started as `record.uuid`: outcome, messages,
  // end, duration, file and retried blocks; commits it.
  void Complete(const Record& record);
  void Put(const Record& record) override;
  std::vector<Record> Find(const RecordFilter& filter) override;
  std::string Name() const override { return path_; }
  SqlDialect Dialect() const override { return SqlDialect::Sqlite; }
  std::vector<FigureRow> Figures(const FigureQuery& query) override;
  // False for an older file opened for reading, as it stands.
  bool KeepsUnitYields() const override;

  // Puts all of `records` in one transaction.
  void PutAll(const std::vector<Record>& records);

  // A record that waits to be forwarded, with the revision that was read:
  // a record written again after it was read waits on.
  struct Waiting {
    Record record;
    int64_t revision = 0;
  };
  // Up to `limit` waiting records, oldest first.
  std::vector<Waiting> Pending(size_t limit);
  size_t CountPending();
  // The server holds these records as read.
  void MarkForwarded(const std::vector<Waiting>& forwarded);

  // How this connection keeps what it commits, as SQLite reports it:
  // "wal" and "full" for a store opened for writing.
  struct Durability {
    std::string journal_mode;
    std::string synchronous;
  };
  Durability ConnectionDurability();

 private:
  class Connection;
  class Statements;
  void OpenForWriting();
  void OpenForReading();
  void Prepare();
  void RefuseWhenReading() const;
  enum class Writing : uint8_t { Start, Complete, Put };
  // Writes `record` as `writing` says, with its checks and its unit's
  // yield when it was written; false when nothing was written. With
  // `units_later`, the unit is added there to be refreshed by the caller.
  bool Write(const Record& record, Writing writing, std::set<std::string>* units_later = nullptr);
  // Works out again the kept yield of the unit whose key is `unit`.
  void RefreshUnit(const std::string& unit);
  // Runs `work` in one transaction: committed when it returns, rolled back
  // when it throws.
  void InTransaction(const std::function<void()>& work);
  std::string path_;
  Access access_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<Statements> statements_;
};

}  // namespace volmar::records
