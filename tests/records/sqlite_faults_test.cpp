// A station's file that cannot be used: the message names the file and the
// reason, and the file is left byte for byte as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "records/sqlite_store.h"
#include "tests/support/file_contents.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/without_file_override.h"

namespace volmar::testing {
namespace {

using Kind = records::RecordStoreError::Kind;

// An SQLite file made by hand: `sql` run on a fresh file.
void MakeDatabase(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// What opening the store at `path` threw.
std::optional<records::RecordStoreError> OpenError(const std::string& path) {
  try {
    records::SqliteStore store(path);
  } catch (const records::RecordStoreError& error) {
    return error;
  }
  return std::nullopt;
}

class SqliteFaults : public ::testing::Test {
 protected:
  std::string Folder() {
    const std::string folder = scratch.Path("data");
    std::filesystem::create_directories(folder);
    return folder;
  }
  ScratchFolder scratch;
};

TEST_F(SqliteFaults, AFileThatCannotBeUsedIsNamedWithItsReasonAndLeftAsItWas) {
  const struct {
    const char* name;
    void (*make)(const std::string& path);
    Kind kind;
    const char* reason;
  } cases[] = {
      {"not a database",
       [](const std::string& path) {
         std::ofstream(path, std::ios::binary) << std::string(3000, 'x') << "records?";
       },
       Kind::Corrupt, "not a records database, or damaged (file is not a database)"},
      {"another program's database",
       [](const std::string& path) { MakeDatabase(path, "CREATE TABLE notes (text TEXT);"); },
       Kind::Corrupt, "not a records database of this program"},
      {"a newer schema",
       [](const std::string& path) {
         MakeDatabase(path,
                      "PRAGMA application_id = 1447900464; PRAGMA user_version = 7;"
                      "CREATE TABLE records (uuid TEXT, future TEXT);");
       },
       Kind::NewerSchema, "written by a newer program (schema 7, this program knows up to 6)"},
  };
  for (const auto& c : cases) {
    const std::string folder = Folder();
    const std::string path = folder + "/records.sqlite";
    std::filesystem::remove(path);
    c.make(path);
    const std::string before = FileBytes(path);
    const auto error = OpenError(path);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->kind(), c.kind) << c.name;
    EXPECT_EQ(std::string(error->what()), path + ": " + c.reason) << c.name;
    EXPECT_EQ(FileBytes(path), before) << c.name;
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"records.sqlite"}) << c.name;
  }
}

TEST_F(SqliteFaults, AFileOrFolderThatCannotBeWrittenIsNamedAndLeftAsItWas) {
  const std::string folder = Folder();
  const std::string path = folder + "/records.sqlite";
  {
    records::SqliteStore store(path);
    store.Put(SampleRecord("U-1", 0));
  }
  const std::string before = FileBytes(path);
  const auto names = FolderNames(folder);
  const struct {
    const char* name;
    mode_t file_mode;
    mode_t folder_mode;
  } cases[] = {
      {"read-only file", 0444, 0755},
      {"read-only folder", 0644, 0555},
  };
  for (const auto& c : cases) {
    chmod(path.c_str(), c.file_mode);
    chmod(folder.c_str(), c.folder_mode);
    std::optional<records::RecordStoreError> error;
    {
      WithoutFileOverride as_a_user;
      error = OpenError(path);
    }
    chmod(folder.c_str(), 0755);
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->kind(), Kind::NotWritable) << c.name;
    EXPECT_EQ(error->store(), path) << c.name;
    EXPECT_NE(error->reason().find("cannot be written"), std::string::npos)
        << c.name << ": " << error->what();
    EXPECT_EQ(FileBytes(path), before) << c.name;
    EXPECT_EQ(FolderNames(folder), names) << c.name;
  }
}

TEST_F(SqliteFaults, ANewFileInAFolderThatCannotBeWrittenIsNamed) {
  const std::string folder = Folder();
  chmod(folder.c_str(), 0555);
  std::optional<records::RecordStoreError> error;
  {
    WithoutFileOverride as_a_user;
    error = OpenError(folder + "/volmar50/records.sqlite");
  }
  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::NotWritable);
  EXPECT_EQ(error->store(), folder + "/volmar50/records.sqlite");
  EXPECT_TRUE(FolderNames(folder).empty());
}

TEST_F(SqliteFaults, AFileHeldByAnotherProgramForTooLongIsNamedWithTheTimeWaited) {
  const std::string path = Folder() + "/records.sqlite";
  records::SqliteStore store(path);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  std::string reason;
  try {
    store.Start(SampleRecord("U-1", 0));
    ADD_FAILURE() << "a record was written while the file was held";
  } catch (const records::RecordStoreError& error) {
    EXPECT_EQ(error.kind(), Kind::Locked);
    reason = error.reason();
  }
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // "locked by another program for 5.0 s": the wait as it was, to a tenth.
  const std::string prefix = "locked by another program for ";
  ASSERT_EQ(reason.substr(0, prefix.size()), prefix) << reason;
  ASSERT_EQ(reason.substr(reason.size() - 2), " s") << reason;
  const double said = std::stod(reason.substr(prefix.size()));
  EXPECT_GE(said, 5.0) << reason;
  EXPECT_NEAR(said, waited, 0.1) << reason;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  store.Start(SampleRecord("U-1", 1));
  EXPECT_EQ(store.Find({}).size(), 1u);
}

TEST_F(SqliteFaults, TheFileIsInWalModeWithItsSchemaVersion) {
  const std::string path = Folder() + "/records.sqlite";
  { records::SqliteStore store(path); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const auto pragma = [db](const char* sql, int column = 0) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::string value;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    }
    sqlite3_finalize(stmt);
    return value;
  };
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(pragma("PRAGMA user_version"), "6");
  // The query of one unit's records goes through its index.
  EXPECT_EQ(pragma("EXPLAIN QUERY PLAN SELECT * FROM records WHERE unit = 'X' ORDER BY "
                   "started_utc",
                   3),
            "SEARCH records USING INDEX records_by_unit (unit=?)");
  sqlite3_close(db);
}

}  // namespace
}  // namespace volmar::testing
