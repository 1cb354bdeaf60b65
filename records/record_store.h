// Where records are kept: one interface, an SQLite file on the station and
// a PostgreSQL server shared by a line of stations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/figure_query.h"
#include "records/record.h"

namespace volmar::records {

// Why a store cannot be used or a call failed. The text names the store (its
// file, or its server without password) and the reason, in English; `kind`
// tells the programs which fault it is.
class RecordStoreError : public std::runtime_error {
 public:
  enum class Kind : uint8_t {
    Corrupt,      // not a records database, or damaged
    Locked,       // held by another program for longer than the store waits
    NewerSchema,  // written by a newer program
    NotWritable,  // the file or its folder cannot be written
    Full,         // no space left on the device that holds it
    Unreachable,  // the server cannot be reached or refused the login
    Other,
  };
  RecordStoreError(Kind kind, std::string store, std::string reason);

  Kind kind() const { return kind_; }
  const std::string& store() const { return store_; }
  const std::string& reason() const { return reason_; }

 private:
  Kind kind_;
  std::string store_;
  std::string reason_;
};

// Which records a query wants; every field left empty matches all.
struct RecordFilter {
  std::optional<std::string> unit;
  std::optional<uint8_t> address;
  std::optional<std::string> procedure;
  std::optional<RecordOutcome> outcome;
  std::optional<std::string> station;
  std::optional<int64_t> since_us;  // started at or after (UTC microseconds)
  std::optional<int64_t> until_us;  // started before
  std::optional<std::string> slot;  // the name of the station's fixture
  // The newest `limit` of them (still returned oldest first); none for all.
  std::optional<size_t> limit;
};

// Every call throws RecordStoreError on a fault; none changes a record it
// was not given.
class RecordStore {
 public:
  virtual ~RecordStore() = default;

  // Stores `record` as it stands under its UUID: a record not yet there is
  // added; one already there is replaced only when `record` is further on
  // (finished where the stored one is not). Storing it twice stores it once.
  virtual void Put(const Record& record) = 0;
  // The records `filter` wants, oldest first.
  virtual std::vector<Record> Find(const RecordFilter& filter) = 0;
  // The file, or the server without its password, for messages.
  virtual std::string Name() const = 0;

  // Runs a query of figures (records/yield_figures.h) and returns its rows;
  // read only, the store's own connection and limits.
  virtual SqlDialect Dialect() const = 0;
  virtual std::vector<FigureRow> Figures(const FigureQuery& query) = 0;
  // Whether the store keeps each unit's yield (records/unit_yields.h) with
  // its records; without, the yield is worked out from the runs.
  virtual bool KeepsUnitYields() const { return false; }
};

}  // namespace volmar::records
