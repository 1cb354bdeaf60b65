// The line's shared records: a PostgreSQL server through libpq, with the
// schema of the station's file. Every value goes as a parameter.
#pragma once

#include <string>
#include <vector>

#include "records/record_store.h"

struct pg_conn;

namespace volmar::records {

// `url` ("postgresql://user@host/db") without its password, for messages;
// the password itself belongs in libpq's password file (~/.pgpass).
std::string UrlForMessages(const std::string& url);
// Whether `url` carries a password, which the programs refuse: a command
// line is visible to every user in `ps`, a configuration file is read by
// more than its owner.
bool UrlHasPassword(const std::string& url);

class PostgresStore final : public RecordStore {
 public:
  // Connects to `url` and brings the schema up to date. Throws
  // RecordStoreError when the server cannot be reached, refuses the login or
  // holds a newer schema.
  explicit PostgresStore(const std::string& url);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  void Start(const Record& record) override;
  void Complete(const Record& record) override;
  void Put(const Record& record) override;
  std::vector<Record> Find(const RecordFilter& filter) override;
  std::string Name() const override { return name_; }

  // Puts all of `records` in one transaction.
  void PutAll(const std::vector<Record>& records);

 private:
  std::string name_;
  pg_conn* conn_ = nullptr;
};

}  // namespace volmar::records
