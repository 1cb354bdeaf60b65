// The station's file on real files: a record's start and end, reading a
// file where it cannot be written, an older file brought up to date, damaged
// pages and a full disk, and the durability of the store's own connection.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "records/sqlite_store.h"
#include "tests/support/file_contents.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/without_file_override.h"

namespace volmar::testing {
namespace {

using Kind = records::RecordStoreError::Kind;
using records::Record;
using records::SqliteStore;

// Puts records files on disk in a scratch folder, changes them behind the store's back through
// plain SQLite, permission bits or raw byte writes, and checks what a store opened on the path
// returns or throws. Results are compared as whole records, and refusals are caught as values so
// that their kind and text can be checked once permissions are restored. Where a test compares
// bytes or copies the file alone, the connection that wrote it is closed first, since closing the
// last one moves the log into the file.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// What `call` threw.
template <typename Call>
std::optional<records::RecordStoreError> ErrorOf(Call&& call) {
  // An exception of another type is not caught here and fails the test that made the call.
  try {
    call();
  } catch (const records::RecordStoreError& error) {
    return error;
  }
  return std::nullopt;
}

// Each test gets a new fixture and with it a scratch folder member of its own, so no records file
// carries over from one test to the next.
class SqliteStoreTest : public ::testing::Test {
 protected:
  std::string Folder() {
    const std::string folder = scratch.Path("data");
    std::filesystem::create_directories(folder);
    return folder;
  }
  // Makes the folder but not the file, which lets a test tell whether opening a store created one.
  std::string Path() { return Folder() + "/records.sqlite"; }
  ScratchFolder scratch;
};

// Start and Complete share one record: the first writes the form without an end, the second
// replaces it, so Find returns one record at both points.
TEST_F(SqliteStoreTest, AStartedRecordReadsInterruptedUntilItIsCompleted) {
  SqliteStore store(Path());
  const Record finished = SampleRecord("U-1", 0, records::procedure::kProgram);
  store.Start(AsStarted(finished));
  EXPECT_EQ(store.Find({}), std::vector{AsStarted(finished)});
  store.Complete(finished);
  EXPECT_EQ(store.Find({}), std::vector{finished});
  // Checked by number too: the comparison above would still hold if the sample itself carried no
  // whole size.
  EXPECT_EQ(store.Find({})[0].file->whole_size, 65664u);
  // This record was never started, so there is nothing to complete; the store must throw, not add
  // it.
  EXPECT_THROW(store.Complete(SampleRecord("U-2", 1)), records::RecordStoreError);
}

// SQLite keeps the synchronous setting per connection and not in the file, so a second connection
// could not tell what the store uses. With full, the log is synced at each commit; with normal in
// WAL mode, a power cut could lose the latest commits.
TEST_F(SqliteStoreTest, TheStoresOwnConnectionKeepsEveryCommitInWalWithFullSync) {
  SqliteStore store(Path());
  const SqliteStore::Durability durability = store.ConnectionDurability();
  EXPECT_EQ(durability.journal_mode, "wal");
  EXPECT_EQ(durability.synchronous, "full");
}

// The first schema's table, as files made before the file's own size was kept hold it.
const std::string kSchema1 =
    "PRAGMA application_id = 1447900464; PRAGMA journal_mode = WAL;"
    "CREATE TABLE records (uuid TEXT PRIMARY KEY NOT NULL, unit TEXT NOT NULL,"
    " address INTEGER NOT NULL, version TEXT NOT NULL, procedure TEXT NOT NULL,"
    " outcome TEXT NOT NULL, messages TEXT NOT NULL, started_utc TEXT NOT NULL, ended_utc TEXT,"
    " duration_ms INTEGER, station TEXT NOT NULL, login TEXT NOT NULL,"
    " program_version TEXT NOT NULL, port_device TEXT NOT NULL, port_adapter TEXT NOT NULL,"
    " baud INTEGER NOT NULL, file_name TEXT, file_size INTEGER, file_sha256 TEXT,"
    " retried_blocks INTEGER NOT NULL, revision INTEGER NOT NULL DEFAULT 1,"
    " forwarded_revision INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO records VALUES ('0b0e5c59-0000-4000-8000-000000000001', 'U-7', 3, 'V3.12',"
    " 'program', 'passed', '[\"QTN Programlandı\"]', '2026-12-16T08:00:00.000017Z',"
    " '2026-12-16T08:00:00.812017Z', 812, 'jig4', 'tester', '10.0', '/dev/ttyUSB0', 'ftdi',"
    " 57600, '/srv/v3.12.qtn', 65536, '" +
    std::string(64, 'a') +
    "', 2, 1, 1);"
    "PRAGMA user_version = 1;";

// The row inserted by kSchema1 as the store should return it; the two must be changed together.
Record Schema1Record() {
  Record r;
  r.uuid = "0b0e5c59-0000-4000-8000-000000000001";
  r.unit = "U-7";
  r.address = 3;
  r.version = "V3.12";
  r.procedure = "program";
  r.outcome = records::RecordOutcome::Passed;
  r.messages = {"QTN Programlandı"};
  r.started_us = *records::ParseUtcText("2026-12-16T08:00:00.000017Z");
  // Times are in microseconds: 812 ms is 812'000, which takes the row's start at .000017 to its
  // end at .812017.
  r.ended_us = r.started_us + 812'000;
  r.duration_ms = 812;
  r.station = "jig4";
  r.login = "tester";
  r.program_version = "10.0";
  r.port_device = "/dev/ttyUSB0";
  r.port_adapter = "ftdi";
  r.baud = 57600;
  // The whole size is left at its default, because this schema has no column for it.
  r.file = records::SentFile{"/srv/v3.12.qtn", 65536, std::string(64, 'a')};
  r.retried_blocks = 2;
  return r;
}

TEST_F(SqliteStoreTest, AFileOfTheFirstSchemaIsReadAsItStandsAndUpgradedInPlaceForWriting) {
  const std::string path = Path();
  Sql(path, kSchema1);
  // Taken after the plain connection has closed, so the bytes include what was in the log.
  const std::string before = FileBytes(path);
  {
    SqliteStore reading(path, SqliteStore::Access::Read);
    EXPECT_EQ(reading.Find({}), std::vector{Schema1Record()});
  }
  EXPECT_EQ(FileBytes(path), before);

  // The same path is now opened for writing, which brings the old table up to date; the old row
  // must read the same afterwards.
  SqliteStore store(path);
  EXPECT_EQ(store.Find({}), std::vector{Schema1Record()});
  Record newer = SampleRecord("U-8", 5, records::procedure::kProgram);
  store.Put(newer);
  EXPECT_EQ(store.Find({.unit = "U-8"}), std::vector{newer});
  // Only the new record waits: the old row has revision 1 and forwarded revision 1, so nothing of
  // it is left to forward.
  EXPECT_EQ(store.CountPending(), 1u);
}

// A file of the third schema, as the program made it before runs recorded
// their slot (its dump): one record of a version query left unforwarded.
const std::string kSchema3 =
    "PRAGMA application_id = 1447900464; PRAGMA journal_mode = WAL;"
    "CREATE TABLE records ( uuid TEXT PRIMARY KEY NOT NULL, unit TEXT NOT NULL, address INTEGER"
    " NOT NULL, version TEXT NOT NULL, procedure TEXT NOT NULL, outcome TEXT NOT NULL, messages"
    " TEXT NOT NULL, started_utc TEXT NOT NULL, ended_utc TEXT, duration_ms INTEGER, station TEXT"
    " NOT NULL, login TEXT NOT NULL, program_version TEXT NOT NULL, port_device TEXT NOT NULL,"
    " port_adapter TEXT NOT NULL, baud INTEGER NOT NULL, file_name TEXT, file_size INTEGER,"
    " file_sha256 TEXT, retried_blocks INTEGER NOT NULL, file_whole_size INTEGER, plan_name TEXT,"
    " plan_revision TEXT, plan_sha256 TEXT, plan_steps TEXT, revision INTEGER NOT NULL DEFAULT 1,"
    " forwarded_revision INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO records VALUES('571c1ee4-95bf-4cf4-91ab-824454787042','VT-0042',3,'','version',"
    "'no answer','[]','2027-01-02T04:36:01.049813Z','2027-01-02T04:36:01.354116Z',300,'vm',"
    "'root','10.0','/dev/pts/0','',57600,NULL,NULL,NULL,0,NULL,NULL,NULL,NULL,NULL,2,0);"
    "CREATE INDEX records_by_unit ON records (unit, started_utc);"
    "CREATE INDEX records_by_address ON records (address, started_utc);"
    "CREATE INDEX records_by_started ON records (started_utc);"
    "CREATE INDEX records_waiting ON records (started_utc) WHERE forwarded_revision < revision;"
    "PRAGMA user_version = 3;";

// Fields not set here stand for the row's empty texts, empty message list and NULL columns.
Record Schema3Record() {
  Record r;
  r.uuid = "571c1ee4-95bf-4cf4-91ab-824454787042";
  r.unit = "VT-0042";
  r.address = 3;
  r.procedure = "version";
  r.outcome = records::RecordOutcome::NoAnswer;
  r.started_us = *records::ParseUtcText("2027-01-02T04:36:01.049813Z");
  r.ended_us = *records::ParseUtcText("2027-01-02T04:36:01.354116Z");
  // A stored value, not the difference of the two times, which is 304.303 ms here; a store that
  // worked it out from them would fail the comparison.
  r.duration_ms = 300;
  r.station = "vm";
  r.login = "root";
  r.program_version = "10.0";
  r.port_device = "/dev/pts/0";
  r.baud = 57600;
  return r;
}

TEST_F(SqliteStoreTest, AFileOfTheThirdSchemaKeepsItsRecordsAndGainsTheSlotWhenWritten) {
  const std::string path = Path();
  Sql(path, kSchema3);
  const std::string before = FileBytes(path);
  {
    // Read as it stands: no slot, and a slot's filter finds nothing.
    SqliteStore reading(path, SqliteStore::Access::Read);
    EXPECT_EQ(reading.Find({}), std::vector{Schema3Record()});
    EXPECT_EQ(reading.Find({.slot = "jig 1"}), std::vector<Record>{});
  }
  EXPECT_EQ(FileBytes(path), before);

  {
    SqliteStore store(path);
    EXPECT_EQ(store.Find({}), std::vector{Schema3Record()});
    // The row has revision 2 and forwarded revision 0, yet it counts once: records are counted,
    // not revisions.
    EXPECT_EQ(store.CountPending(), 1u);
    Record on_slot = SampleRecord("VT-0043", 3, records::procedure::kProgram);
    on_slot.slot = records::SlotFacts{"jig 1", 1};
    store.Put(on_slot);
    EXPECT_EQ(store.Find({.slot = "jig 1"}), std::vector{on_slot});
    EXPECT_EQ(store.Find({.unit = "VT-0042"}), std::vector{Schema3Record()});
    EXPECT_EQ(store.CountPending(), 2u);
  }
  // The version is read from the file by a plain connection after the store has closed, so the
  // check does not rest on the store's own word.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* version = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  // The number the store leaves after upgrading from 3; a change that raises the schema version
  // must raise it here.
  EXPECT_EQ(sqlite3_column_int(version, 0), 6);
  // Must come before the close: sqlite3_close refuses while a statement is still open.
  sqlite3_finalize(version);
  sqlite3_close(db);
}

TEST_F(SqliteStoreTest, ReadingWorksWhereTheFileCannotBeWrittenAndLeavesTheFolderAsItWas) {
  const std::string folder = Folder();
  const std::string path = folder + "/records.sqlite";
  const Record a = SampleRecord("U-1", 1), b = SampleRecord("U-2", 2);
  {
    // Closed at the end of this block, so the first record is in the file itself and the first
    // three cases need to copy nothing else.
    SqliteStore store(path);
    store.Put(a);
  }
  const struct {
    const char* name;
    mode_t file_mode;
    // Without write permission on the folder SQLite cannot create a log or an index beside the
    // file, even where the file's own mode would allow writing.
    mode_t folder_mode;
    bool copy_while_open;  // with the log and its index beside it
  } cases[] = {
      {"read-only file", 0444, 0755, false},
      {"read-only folder", 0644, 0555, false},
      {"read-only file and folder", 0444, 0555, false},
      {"a copy taken while a writer had it open", 0444, 0555, true},
  };
  // The case with an open writer has to stay last: it adds the second record to the source file,
  // from which the other cases expect the first alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = scratch.Path(std::string("copy-") + c.name);
    std::filesystem::create_directories(copy);
    std::vector<Record> expected = {a};
    if (c.copy_while_open) {
      // The second record is in the log alone when the copy is taken.
      SqliteStore writer(path);
      writer.Put(b);
      for (const char* suffix : {"", "-wal", "-shm"}) {
        // Copied while the writer is still open, since closing it would move the log into the file
        // and leave no log to copy.
        std::filesystem::copy_file(path + suffix, copy + "/records.sqlite" + suffix);
      }
      expected.push_back(b);
    } else {
      std::filesystem::copy_file(path, copy + "/records.sqlite");
    }
    const std::string file = copy + "/records.sqlite";
    // Names and bytes are noted before the modes change, as the state that reading must leave
    // behind.
    const auto names = FolderNames(copy);
    const std::string bytes = FileBytes(file);
    for (const auto& name : names) chmod((copy + "/" + name).c_str(), c.file_mode);
    chmod(copy.c_str(), c.folder_mode);
    std::vector<Record> found;
    std::optional<records::RecordStoreError> refused;
    {
      // Root passes over permission bits, so the modes set above would prove nothing with that
      // override in force. The scope ends before the folder is made writable again.
      WithoutFileOverride as_a_user;
      // Caught here so that a failed read still reaches the chmod below and does not leave a
      // folder that cannot be emptied.
      try {
        SqliteStore reading(file, SqliteStore::Access::Read);
        found = reading.Find({});
        // No record has been forwarded, so all of them wait; the limit of 10 is above the one or
        // two expected.
        EXPECT_EQ(reading.Pending(10).size(), expected.size());
        refused = ErrorOf([&] { reading.Put(b); });
      } catch (const records::RecordStoreError& error) {
        ADD_FAILURE() << error.what();
      }
    }
    chmod(copy.c_str(), 0755);
    EXPECT_EQ(found, expected);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), Kind::NotWritable);
    EXPECT_EQ(std::string(refused->what()), file + ": opened for reading only");
    // Checked only where the folder was closed to writing: in a writable one SQLite may put a log
    // and an index beside the file while reading.
    if (c.folder_mode == 0555) {
      EXPECT_EQ(FolderNames(copy), names);
    }
    EXPECT_EQ(FileBytes(file), bytes);
  }
}

// Readers find pages in the log through its index. With the index absent SQLite has to build one,
// which this folder forbids, so the open is refused; the records in the log are not silently left
// out.
TEST_F(SqliteStoreTest, ALogWithoutItsIndexInAFolderThatCannotBeWrittenCannotBeRead) {
  const std::string folder = Folder();
  const std::string path = folder + "/records.sqlite";
  const std::string copy = scratch.Path("copy");
  std::filesystem::create_directories(copy);
  {
    SqliteStore writer(path);
    writer.Put(SampleRecord("U-1", 1));
    // A copy of the file and its log, taken while it was open; its index left behind.
    for (const char* suffix : {"", "-wal"}) {
      std::filesystem::copy_file(path + suffix, copy + "/records.sqlite" + suffix);
    }
  }
  chmod(copy.c_str(), 0555);
  std::optional<records::RecordStoreError> error;
  {
    WithoutFileOverride as_a_user;
    // The constructor is the call under test, so the refusal must come on opening and not at the
    // first Find.
    error =
        ErrorOf([&] { SqliteStore reading(copy + "/records.sqlite", SqliteStore::Access::Read); });
  }
  chmod(copy.c_str(), 0755);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::NotWritable);
  EXPECT_EQ(error->reason(), "the file cannot be read (unable to open database file)");
  EXPECT_EQ(FolderNames(copy), (std::vector<std::string>{"records.sqlite", "records.sqlite-wal"}));
}

TEST_F(SqliteStoreTest, AFileThatDoesNotExistIsNotMadeForReading) {
  const std::string path = Path();
  const auto error = ErrorOf([&] { SqliteStore reading(path, SqliteStore::Access::Read); });
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(error->what()), path + ": there is no such file");
  // SQLite creates a missing file by default; not even an empty one may be left behind.
  EXPECT_TRUE(FolderNames(Folder()).empty());
}

// Overwrites every page of the file but the first, which holds the header
// and the list of tables: the file opens as a records file and is damaged
// wherever a record is read or written.
void DamagePagesButTheFirst(const std::string& path) {
  // Opening for both reading and writing keeps the contents; for writing alone the stream would
  // empty the file.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // More than four pages of 4096 bytes, so that there are pages after the first to damage.
  ASSERT_GT(size, 4096 * 4);
  // The length stays the same: a file of 20480 bytes gets 16384 bytes of filler from offset 4096
  // on.
  const std::string garbage(static_cast<size_t>(size) - 4096, '\x5A');
  file.seekp(4096);
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// A store of a few hundred records, its log moved into the file.
void FillAndCheckpoint(const std::string& path) {
  SqliteStore store(path);
  std::vector<Record> many;
  // Enough records to take the file past the size the damaging helper asks for.
  for (int i = 0; i < 300; ++i) many.push_back(SampleRecord("U-" + std::to_string(i), i));
  store.PutAll(many);
}

TEST_F(SqliteStoreTest, DamagedPagesAreFoundByTheRecordsStart) {
  const std::string path = Path();
  FillAndCheckpoint(path);
  DamagePagesButTheFirst(path);
  // Opening reads the header alone: no whole-file check.
  SqliteStore store(path);
  // Only Start is wrapped: an error thrown by the opening above would fail the test, which shows
  // that the damage is first met here.
  const auto error = ErrorOf([&] { store.Start(AsStarted(SampleRecord("U-new", 999))); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::Corrupt);
  EXPECT_EQ(std::string(error->what()),
            path + ": the file is damaged (database disk image is malformed)");
}

TEST_F(SqliteStoreTest, DamagedPagesAreFoundByTheRecordsCompletion) {
  const std::string path = Path();
  FillAndCheckpoint(path);
  SqliteStore store(path);
  const Record finished = SampleRecord("U-new", 999);
  store.Start(AsStarted(finished));
  // The start is moved into the file by another program, whose pages are
  // then damaged under the store.
  Sql(path, "PRAGMA wal_checkpoint(TRUNCATE)");
  DamagePagesButTheFirst(path);
  const auto error = ErrorOf([&] { store.Complete(finished); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::Corrupt);
  EXPECT_EQ(std::string(error->what()),
            path + ": the file is damaged (database disk image is malformed)");
}

// Runs `work` in a child process with a tmpfs of `size` mounted on `folder`
// in a mount namespace of its own, gone with the child. Returns what the
// child wrote on its pipe, or nothing when no tmpfs can be mounted here.
template <typename Work>
std::optional<std::string> OnASmallFilesystem(const std::string& folder, const char* size,
                                              Work&& work) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    const std::string options = std::string("size=") + size;
    // Mounts are made private first, as a mount under a shared root would spread to the parent's
    // namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      _exit(2);
    }
    // Runs in the child, where a failed expectation would not reach the parent's test result; the
    // outcome has to travel as text.
    const std::string said = work();
    const ssize_t written = write(out[1], said.data(), said.size());
    // Leaves without running destructors or exit handlers, so the child neither removes the
    // parent's scratch folder nor goes on with further tests.
    _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  // While the parent holds a writing end, its read would never see the end of the pipe.
  close(out[1]);
  std::string said;
  char buffer[512];
  // The pipe is drained before waiting, since a child blocked on a full pipe would never exit.
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Exit code 2 means the mount failed; a child killed by a signal also counts as no result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) return std::nullopt;
  return said;
}

TEST_F(SqliteStoreTest, AFullDiskIsNamedAsSuch) {
  const std::string folder = Folder();
  const std::string path = folder + "/records.sqlite";
  const auto said = OnASmallFilesystem(folder, "192k", [&path]() -> std::string {
    try {
      SqliteStore store(path);
      Record r = SampleRecord("U-1", 0);
      // With 4000 bytes of message each, fewer than 50 records fit in 192k (196608 bytes), so 1000
      // rounds are ample.
      r.messages = {std::string(4000, 'm')};
      for (int i = 0; i < 1000; ++i) {
        // The uuid is the primary key, so a new one makes each round add a row.
        r.uuid = records::NewUuid();
        store.Start(r);
      }
      return "the disk never filled";
    } catch (const records::RecordStoreError& error) {
      // The kind goes ahead of the text as a number, so one string lets the parent check both.
      return std::to_string(static_cast<int>(error.kind())) + " " + error.what();
    }
  });
  if (!said) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  EXPECT_EQ(*said, std::to_string(static_cast<int>(Kind::Full)) + " " + path +
                       ": no space left on device");
}

}  // namespace
}  // namespace volmar::testing
