// The two stores the records' tests run against alike: the station's SQLite
// file and the line's PostgreSQL server (the shared one, a database per
// test).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "records/postgres_store.h"
#include "records/sqlite_store.h"
#include "tests/records/shared_server.h"

namespace volmar::testing {

struct StoreKind {
  const char* name;
  // Opens a store of its own: the file at `path`, or database `name`; none
  // when the server did not start.
  std::function<std::unique_ptr<records::RecordStore>(const std::string& path,
                                                      const std::string& name)>
      open;
};

inline auto BothStores() {
  return ::testing::Values(
      StoreKind{
          "sqlite",
          [](const std::string& path, const std::string&) -> std::unique_ptr<records::RecordStore> {
            return std::make_unique<records::SqliteStore>(path);
          }},
      StoreKind{
          "postgresql",
          [](const std::string&, const std::string& name) -> std::unique_ptr<records::RecordStore> {
            if (!SharedServer().ok()) return nullptr;
            return std::make_unique<records::PostgresStore>(SharedServer().Url(name));
          }});
}

inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& kind) {
  return kind.param.name;
}

}  // namespace volmar::testing
