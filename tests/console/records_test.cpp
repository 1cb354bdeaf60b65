// The window's records on a real SQLite file in a scratch data folder: a
// procedure run from the menus leaves its record with the window's context,
// the unit label taken from the Records window goes into the runs that
// follow, a database that cannot be used leaves the tests running, and the
// Records window lists, filters, pages and exports what the file holds.
#include <sqlite3.h>
#include <sys/stat.h>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "console/recording/records_model.h"
#include "console/recording/records_window.h"
#include "console/recording/window_recording.h"
#include "console/row_marks.h"
#include "records/postgres_store.h"
#include "records/records_config.h"
#include "records/sqlite_store.h"
#include "tests/support/console_fixture.h"
#include "tests/support/postgres_server.h"
#include "tests/support/records_fixture.h"
#include "tests/support/without_file_override.h"

namespace volmar::testing {
namespace {

using records::Record;
using records::RecordOutcome;

constexpr int64_t kNoonUs = 1'800'000'000'000'000;  // a whole minute, UTC

std::vector<Record> StoredRecords(const std::string& path) {
  records::SqliteStore store(path);
  return store.Find({});
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// --- Runs from the window ----------------------------------------------------

class WindowRecordsTest : public ConsoleTest {
 protected:
  WindowRecordsTest() {
    recording =
        std::make_unique<WindowRecording>(records::RecorderOptions{.program_version = "10.0"});
    form.AttachRecording(recording.get());
    form.show();
    Kosulla();
    if (records::Recorder* recorder = recording->recorder())
      recorder->set_utc_clock([this] { return kNoonUs + static_cast<int64_t>(time.NowUs()); });
  }

  // The scanner: types the label into the Records window's field and Enter.
  void Scan(const QString& label) {
    form.ShowRecordsWindow();
    QLineEdit* field = form.records_window()->unit_label;
    QTest::keyClicks(field, label);
    QTest::keyClick(field, Qt::Key_Return);
  }
  QString StatusShown() const {
    const auto* status = form.findChild<QLabel*>(QStringLiteral("recording_status"));
    return status != nullptr ? status->text() : QString();
  }

  ScratchDataHome home;
  std::unique_ptr<WindowRecording> recording;
};

TEST_F(WindowRecordsTest, AnNvramTestLeavesItsRecordWithTheWindowsContext) {
  terminal.state().version = "QTN-50 V3.2";
  Tick(form.ui.Timer2);  // the version query
  Scan(QStringLiteral("U-0042"));
  const int64_t started_us = kNoonUs + static_cast<int64_t>(time.NowUs());
  form.ui.NVRAMT->trigger();
  const int64_t ended_us = kNoonUs + static_cast<int64_t>(time.NowUs());

  const std::vector<Record> stored = StoredRecords(home.DatabasePath());
  ASSERT_EQ(stored.size(), 1u);
  Record expected = stored[0];  // the UUID is the store's own
  expected.unit = "U-0042";
  expected.address = 1;
  expected.version = "QTN-50 V3.2";  // without the blanks that pad it
  expected.procedure = "nvram-test";
  expected.outcome = RecordOutcome::Passed;
  expected.messages = {"NVRAM Test Tamam!"};
  expected.started_us = started_us;
  expected.ended_us = ended_us;
  expected.duration_ms = (ended_us - started_us) / 1000;
  expected.station = records::StationName(records::ReadRecordsConfig());
  expected.login = records::LoginName();
  expected.program_version = "10.0";
  expected.port_device = "";  // the in-memory line has no device
  expected.port_adapter = "";
  expected.baud = 57600;
  expected.file.reset();
  expected.retried_blocks = 0;
  EXPECT_EQ(stored[0], expected);
  EXPECT_EQ(stored[0].uuid.size(), 36u);
  EXPECT_GT(*stored[0].duration_ms, 0);
  EXPECT_EQ(StatusShown(), "Unit: U-0042");
}

TEST_F(WindowRecordsTest, ProgrammingRecordsTheFileItSent) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("image.qtn"));
  std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary)
      << std::string(0x2000, 'A');
  dialogs.files.push_back(path);
  form.ui.SETUP->trigger();

  const std::vector<Record> stored = StoredRecords(home.DatabasePath());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].procedure, "program");
  EXPECT_EQ(stored[0].outcome, RecordOutcome::Passed);
  EXPECT_EQ(stored[0].messages, std::vector<std::string>{"QTN Programlandı"});
  ASSERT_TRUE(stored[0].file.has_value());
  // What the blocks carried: 0x1800 to 0xF03F, 'A' up to the file's end and
  // 0xFF after it, with the CRC 0x95F5 in place of 0xF000 and 0xF001.
  EXPECT_EQ(stored[0].file->name, QFile::encodeName(path).toStdString());
  EXPECT_EQ(stored[0].file->size, 55'360u);
  EXPECT_EQ(stored[0].file->sha256,
            "2b0f7fe70648b53d0579f544f80dc69bc347c75728cf7923716ca62ad71af4cb");
  EXPECT_EQ(stored[0].file->whole_size, 0x2000u);
  EXPECT_EQ(stored[0].retried_blocks, 0u);
}

// Each menu's procedure under its own name.
TEST_F(WindowRecordsTest, EveryMenuProcedureIsRecordedUnderItsName) {
  const std::pair<QAction * TForm1Ui::*, const char*> items[] = {
      {&TForm1Ui::SETUP, "program"},     {&TForm1Ui::FLASH, "eeprom"},
      {&TForm1Ui::RS232, "rs232"},       {&TForm1Ui::TUST, "keypad-test"},
      {&TForm1Ui::NVRAMT, "nvram-test"}, {&TForm1Ui::FLASHT, "flash-test"},
      {&TForm1Ui::RS232T, "loop-test"},
  };
  form.ui.INIRS232->trigger();
  terminal.faults().no_answer.Always();  // every procedure ends at once
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("data.prn"));
  std::ofstream(QFile::encodeName(file).toStdString(), std::ios::binary) << "data";
  dialogs.files = {file, file, file};  // SETUP, FLASH and RS232 choose one
  std::vector<std::string> procedures;
  for (const auto& [item, name] : items) {
    (form.ui.*item)->trigger();
    procedures.push_back(name);
  }
  std::vector<std::string> stored;
  for (const Record& record : StoredRecords(home.DatabasePath()))
    stored.push_back(record.procedure);
  // Runs that take no time start together: in no particular order.
  std::sort(stored.begin(), stored.end());
  std::sort(procedures.begin(), procedures.end());
  EXPECT_EQ(stored, procedures);
}

TEST_F(WindowRecordsTest, TheLabelHoldsUntilTheNextScanReplacesIt) {
  Scan(QStringLiteral("U-1"));
  form.ui.NVRAMT->trigger();
  // Typed without Enter: not in force; it replaces the label shown.
  QTest::keyClicks(form.records_window()->unit_label, QStringLiteral("U-2"));
  form.ui.NVRAMT->trigger();
  QTest::keyClick(form.records_window()->unit_label, Qt::Key_Return);
  form.ui.NVRAMT->trigger();
  Scan(QStringLiteral("U-3"));  // replaces the label shown, not added to it
  form.ui.NVRAMT->trigger();
  // Deleted, then Enter: no label.
  QTest::keyClick(form.records_window()->unit_label, Qt::Key_Delete);
  QTest::keyClick(form.records_window()->unit_label, Qt::Key_Return);
  form.ui.NVRAMT->trigger();

  std::vector<std::string> units;
  for (const Record& record : StoredRecords(home.DatabasePath())) units.push_back(record.unit);
  EXPECT_EQ(units, (std::vector<std::string>{"U-1", "U-1", "U-2", "U-3", ""}));
  EXPECT_EQ(form.records_window()->unit_in_force->text(),
            "No unit label: records carry address and version.");
}

// --- Unit labels: printable text at the scan; older files shown escaped -----

// What reaches the field as text: a paste, or a scanner whose keys the field
// takes as they come.
TEST_F(WindowRecordsTest, AScanThatIsNotPrintableTextIsRefusedAndLeavesNoLabelInForce) {
  const struct {
    const char* name;
    QString scanned;
    QString shown;     // beside the field
    std::string unit;  // in the record of the next run
  } cases[] = {
      {"ASCII", QStringLiteral("U-42"), QStringLiteral("In force: U-42"), "U-42"},
      {"Turkish", QStringLiteral("ÇAĞRİ-ışık"), QStringLiteral("In force: ÇAĞRİ-ışık"),
       "ÇAĞRİ-ışık"},
      {"CJK", QStringLiteral("機台-1"), QStringLiteral("In force: 機台-1"), "機台-1"},
      // A scanner's own suffix.
      {"ending in TAB", QStringLiteral("U-43\t"), QStringLiteral("In force: U-43"), "U-43"},
      {"ending in CR", QStringLiteral("U-44\r"), QStringLiteral("In force: U-44"), "U-44"},
      {"ESC", QStringLiteral("U\x1b[2J"),
       QStringLiteral("Not taken: U\\x1B[2J holds a control character (shown as \\xNN). No unit "
                      "label is in force."),
       ""},
      {"TAB", QStringLiteral("U\t45"),
       QStringLiteral("Not taken: U\\x0945 holds a control character (shown as \\xNN). No unit "
                      "label is in force."),
       ""},
      {"CR", QStringLiteral("U\r46"),
       QStringLiteral("Not taken: U\\x0D46 holds a control character (shown as \\xNN). No unit "
                      "label is in force."),
       ""},
      {"DEL",
       QStringLiteral("U\x7f"
                      "47"),
       QStringLiteral("Not taken: U\\x7F47 holds a control character (shown as \\xNN). No unit "
                      "label is in force."),
       ""},
      {"C1", QStringLiteral("U") + QChar(0x9B) + QStringLiteral("48"),
       QStringLiteral("Not taken: U\\xC2\\x9B48 holds a control character (shown as \\xNN). No "
                      "unit label is in force."),
       ""},
      {"empty", QString(), QStringLiteral("No unit label: records carry address and version."), ""},
  };
  form.ShowRecordsWindow();
  RecordsWindow& window = *form.records_window();
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    Scan(QStringLiteral("U-0"));  // a label in force before
    window.unit_label->insert(c.scanned);
    QTest::keyClick(window.unit_label, Qt::Key_Return);
    EXPECT_EQ(window.unit_in_force->text(), c.shown) << c.name;
    EXPECT_EQ(StatusShown(), c.unit.empty()
                                 ? QString()
                                 : QStringLiteral("Unit: ") + QString::fromStdString(c.unit))
        << c.name;
    // Selected, so that the next scan replaces it.
    EXPECT_EQ(window.unit_label->selectedText(), window.unit_label->text()) << c.name;
    form.ui.NVRAMT->trigger();
    expected.push_back(c.unit);
  }
  std::vector<std::string> units;
  for (const Record& record : StoredRecords(home.DatabasePath())) units.push_back(record.unit);
  EXPECT_EQ(units, expected);
}

TEST_F(WindowRecordsTest, TheOpenRecordsWindowShowsANewRunAtTheTop) {
  form.ShowRecordsWindow();
  RecordsWindow& window = *form.records_window();
  ASSERT_EQ(window.model().rowCount(), 0);
  form.ui.NVRAMT->trigger();
  QCoreApplication::sendPostedEvents(&window);
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(window.model().rowCount(), 1);
  EXPECT_EQ(window.model().RecordAt(0).procedure, "nvram-test");
  EXPECT_EQ(window.counts->text(), "1 record");
}

// From its record's commit to its end, the run under way reads "running",
// in a colour of its own, while the file and its CSV hold it as
// "interrupted"; a run of an earlier session that never ended stays so.
TEST_F(WindowRecordsTest, TheOpenRecordsWindowShowsTheRunUnderWayAsRunning) {
  Record earlier = MakeRecord("earlier", kNoonUs - 60'000'000);
  earlier.outcome = RecordOutcome::Interrupted;
  earlier.ended_us.reset();
  earlier.duration_ms.reset();
  records::SqliteStore(home.DatabasePath()).Put(earlier);
  form.ShowRecordsWindow();
  RecordsWindow& window = *form.records_window();
  const int outcome = static_cast<int>(RecordColumn::Outcome);
  const auto outcomes_shown = [&] {
    std::vector<QString> shown;
    for (int row = 0; row < window.model().rowCount(); ++row)
      shown.push_back(window.model().index(row, outcome).data().toString());
    return shown;
  };
  std::vector<QString> while_open;
  QVariant tint_while_open;
  std::string csv_while_open;
  const std::string csv = home.folder().Path("records.csv");
  dialogs.messages.clear();  // "Kosulla"'s
  dialogs.while_message_open = [&] {
    QCoreApplication::processEvents();  // the box's own loop
    while_open = outcomes_shown();
    tint_while_open = window.model().index(0, outcome).data(Qt::BackgroundRole);
    ASSERT_TRUE(window.ExportCsv(QString::fromStdString(csv)));
    csv_while_open = FileBytes(csv);
  };
  form.ui.NVRAMT->trigger();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"NVRAM Test Tamam!"});
  EXPECT_EQ(while_open, (std::vector<QString>{"running", "interrupted"}));
  EXPECT_EQ(tint_while_open, QVariant(MoodTint(RowMood::Running)));
  // The header, then both records as the file holds them.
  std::vector<std::string> lines;
  std::istringstream text(csv_while_open);
  for (std::string each; std::getline(text, each);) lines.push_back(each);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].find(",nvram-test,interrupted,[],"), 40u) << lines[1];
  EXPECT_EQ(lines[2].find("earlier,,1,QTN-50 V3.2,nvram-test,interrupted,"), 0u) << lines[2];

  QCoreApplication::processEvents();
  EXPECT_EQ(outcomes_shown(), (std::vector<QString>{"passed", "interrupted"}));
}

// The operator's time in the last box is not the procedure's: its record
// lasts the NVRAM test's two exchanges at 57,600 baud (2 x 50 ms of reply
// wait and 4.498 ms of line time), however long the box stood open.
TEST_F(WindowRecordsTest, TheDurationIsTheProceduresOwnTimeNotTheBoxs) {
  dialogs.messages.clear();  // "Kosulla"'s
  dialogs.while_message_open = [this] { time.SleepMs(5000); };
  form.ui.NVRAMT->trigger();
  const std::vector<Record> stored = StoredRecords(home.DatabasePath());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"NVRAM Test Tamam!"});
  EXPECT_EQ(stored[0].duration_ms, 104);
  EXPECT_EQ(*stored[0].ended_us - stored[0].started_us, 5'104'498);
}

TEST_F(WindowRecordsTest, ACancelledDialogLeavesNoRecordAndAFileThatCannotBeOpenedOneOfAFailure) {
  dialogs.while_message_open = [this] { time.SleepMs(5000); };
  form.ui.SETUP->trigger();  // the dialog is cancelled
  EXPECT_TRUE(StoredRecords(home.DatabasePath()).empty());

  QTemporaryDir folder;
  const QString missing = folder.filePath(QStringLiteral("missing.qtn"));
  dialogs.files.push_back(missing);
  form.ui.SETUP->trigger();
  const std::vector<Record> stored = StoredRecords(home.DatabasePath());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].procedure, "program");
  EXPECT_EQ(stored[0].outcome, RecordOutcome::FileError);
  EXPECT_EQ(stored[0].messages, std::vector<std::string>{"Dosya Hata!"});
  EXPECT_EQ(stored[0].file, records::SentFile{.name = QFile::encodeName(missing).toStdString()});
  EXPECT_EQ(stored[0].duration_ms, 0);
  EXPECT_TRUE(line.Requests().empty());
}

// Another program changes the file under the open database.
void ChangeBehindTheWindow(const std::string& path, const char* sql) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(other);
  sqlite3_close(other);
}

TEST_F(WindowRecordsTest, WithALabelARecordThatCannotBeStartedStopsTheProcedureWithABox) {
  dialogs.messages.clear();  // "Kosulla"'s
  Scan(QStringLiteral("U-7"));
  ChangeBehindTheWindow(home.DatabasePath(), "DROP TABLE records");
  const size_t heard = line.Requests().size();
  form.ui.NVRAMT->trigger();
  EXPECT_EQ(line.Requests().size(), heard);
  const QString problem = QString::fromStdString(home.DatabasePath() + ": no such table: records");
  EXPECT_EQ(
      dialogs.messages,
      std::vector<QString>{
          "The procedure was not started: the record of unit U-7 cannot be written.\n" + problem});
  EXPECT_EQ(StatusShown(), "Unit: U-7   Records are not kept: " + problem);

  // A file procedure goes as far as its dialog.
  dialogs.messages.clear();
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("data.prn"));
  std::ofstream(QFile::encodeName(file).toStdString(), std::ios::binary) << "data";
  dialogs.files.push_back(file);
  form.ui.FLASH->trigger();
  EXPECT_EQ(line.Requests().size(), heard);
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages.at(0).startsWith("The procedure was not started"));

  // Without a label the procedure runs, unrecorded, and the status bar warns.
  QTest::keyClick(form.records_window()->unit_label, Qt::Key_Delete);
  QTest::keyClick(form.records_window()->unit_label, Qt::Key_Return);
  dialogs.messages.clear();
  form.ui.NVRAMT->trigger();
  EXPECT_EQ(dialogs.messages, std::vector<QString>{"NVRAM Test Tamam!"});
  EXPECT_EQ(StatusShown(), "Records are not kept: " + problem);
}

TEST_F(WindowRecordsTest, AnEndThatCannotBeWrittenIsToldAfterTheProceduresLastBox) {
  dialogs.messages.clear();  // "Kosulla"'s
  // Every change of a record fails from the procedure's box on, as on a
  // disk that has filled up.
  dialogs.while_message_open = [this] {
    if (dialogs.messages.size() == 1) {
      ChangeBehindTheWindow(home.DatabasePath(),
                            "CREATE TRIGGER refuse BEFORE UPDATE ON records"
                            " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
  };
  form.ui.NVRAMT->trigger();
  const QString problem = QString::fromStdString(home.DatabasePath() + ": refused");
  EXPECT_EQ(dialogs.messages,
            (std::vector<QString>{"NVRAM Test Tamam!",
                                  "The procedure has ended, but its record could not be "
                                  "completed: the records show it as interrupted.\n" +
                                      problem}));
  EXPECT_EQ(StatusShown(), "Records are not kept: " + problem);
  ChangeBehindTheWindow(home.DatabasePath(), "DROP TRIGGER refuse");
  const std::vector<Record> stored = StoredRecords(home.DatabasePath());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].outcome, RecordOutcome::Interrupted);
}

// --- The line's server ------------------------------------------------------

class ServerRecordsTest : public ConsoleTest {
 protected:
  QString StatusShown() const {
    const auto* status = form.findChild<QLabel*>(QStringLiteral("recording_status"));
    return status != nullptr ? status->text() : QString();
  }

  ScratchDataHome home;
  PostgresServer server;
};

// What waits for a server that is down shows in the status bar, and goes
// once the server has taken it.
TEST_F(ServerRecordsTest, TheStatusBarShowsWhatWaitsForTheServer) {
  ASSERT_TRUE(server.ok());
  const std::string url = server.Url();
  ASSERT_TRUE(server.Stop());
  WindowRecording recording({.server_url = url});
  form.AttachRecording(&recording);
  form.show();
  Kosulla();

  form.ui.NVRAMT->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return StatusShown().startsWith("Waiting for the server: 1 (");
  })) << StatusShown().toStdString();
  // Shown once the event loop turns, as a widget laid out in a shown window is.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return form.findChild<QLabel*>(QStringLiteral("recording_status"))->isVisible(); }));

  ASSERT_TRUE(server.Start());
  form.ui.NVRAMT->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return StatusShown().isEmpty(); }))
      << StatusShown().toStdString();
  records::PostgresStore shared(url);
  EXPECT_EQ(shared.Find({}), StoredRecords(home.DatabasePath()));
  EXPECT_EQ(shared.Find({}).size(), 2u);
}

// The window's close never waits for a server that stopped answering (its
// processes stopped, as a cut cable leaves them): the forward in flight is
// given up, and its record waits in the file.
TEST_F(ServerRecordsTest, TheWindowClosesAtOnceWithTheServerStopped) {
  ASSERT_TRUE(server.ok());
  const std::string url = server.Url();
  auto recording = std::make_unique<WindowRecording>(records::RecorderOptions{.server_url = url});
  form.AttachRecording(recording.get());
  form.show();
  Kosulla();
  form.ui.NVRAMT->trigger();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return server.Query("volmar", "SELECT count(*) FROM records") == "1"; }));

  server.Signal(SIGSTOP);
  form.ui.NVRAMT->trigger();
  // The forward of the second run is under way, waiting for the server.
  QTest::qWait(200);
  const auto start = std::chrono::steady_clock::now();
  form.close();
  recording.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  server.Signal(SIGCONT);
  EXPECT_LT(took, std::chrono::milliseconds(100))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  records::SqliteStore local(home.DatabasePath());
  EXPECT_EQ(local.CountPending(), 1u);
}

// --- A configuration that cannot be used ------------------------------------

// The runs are recorded on the station all the same; nothing goes to a server
// the file may name, and the status bar says why, never repeating a URL.
TEST_F(ServerRecordsTest, AConfigurationThatCannotBeUsedKeepsTheRecordsOnTheStation) {
  ASSERT_TRUE(server.ok());
  const std::string config = home.folder().Path("config/volmar50/volmar50.conf");
  std::filesystem::create_directories(std::filesystem::path(config).parent_path());
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"server = " + server.Url() + "\nstattion = jig4\n", ":2: unknown key \"stattion\""},
      {"server = postgresql://volmar:s3cret@[::1/volmar\n",
       ":1: the server URL does not parse (not shown: it may hold a password)"},
  };
  size_t runs = 0;
  for (const auto& c : cases) {
    std::ofstream(config) << c.text;
    WindowRecording recording({});
    form.AttachRecording(&recording);
    form.ui.NVRAMT->trigger();
    EXPECT_EQ(StoredRecords(home.DatabasePath()).size(), ++runs);
    EXPECT_EQ(recording.waiting(), std::nullopt);
    EXPECT_EQ(recording.StatusText().toStdString(),
              "Records stay on this station: " + config + c.reason);
  }
  EXPECT_EQ(server.Query("volmar", "SELECT count(*) FROM pg_tables WHERE tablename = 'records'"),
            "0");
}

// --- A database that cannot be used -----------------------------------------

class UnusableDatabaseTest : public ConsoleTest {
 protected:
  // Puts a file that is no database where the database belongs; its path.
  std::string PutGarbage() {
    const std::string path = home.DatabasePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << kGarbage;
    return path;
  }
  // The window recording through `recording`, its line set up.
  void ShowWindow(WindowRecording& recording) {
    form.AttachRecording(&recording);
    form.show();
    Kosulla();
  }

  const std::string kGarbage = std::string(4096, 'x');
  ScratchDataHome home;
};

TEST_F(UnusableDatabaseTest, TheStatusBarWarnsAndTestingGoesOn) {
  const std::string path = PutGarbage();
  WindowRecording recording({});
  ShowWindow(recording);
  form.ui.NVRAMT->trigger();

  EXPECT_EQ(dialogs.messages.back(), "NVRAM Test Tamam!");
  const auto* status = form.findChild<QLabel*>(QStringLiteral("recording_status"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QString::fromStdString("Records are not kept: " + path +
                                                   ": not a records database, or damaged"));
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(FileBytes(path), kGarbage);
}

// A file that was in the way and is gone: the next run is recorded, and the
// open Records window shows it.
TEST_F(UnusableDatabaseTest, TheNextRunTriesTheDatabaseAgain) {
  const std::string path = PutGarbage();
  WindowRecording recording({});
  ShowWindow(recording);
  form.ShowRecordsWindow();
  RecordsWindow& window = *form.records_window();
  EXPECT_EQ(window.counts->text(), QString::fromStdString("Records are not kept: " + path +
                                                          ": not a records database, or damaged"));

  std::filesystem::remove(path);
  form.ui.NVRAMT->trigger();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(StoredRecords(path).size(), 1u);
  EXPECT_EQ(window.model().rowCount(), 1);
  EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("recording_status"))->text(), "");
}

TEST_F(UnusableDatabaseTest, WithALabelADatabaseThatCannotBeOpenedStopsTheProcedureWithABox) {
  const std::string path = PutGarbage();
  WindowRecording recording({});
  ShowWindow(recording);
  recording.SetUnit(QStringLiteral("U-8"));
  dialogs.messages.clear();  // "Kosulla"'s
  const size_t heard = line.Requests().size();
  form.ui.NVRAMT->trigger();
  EXPECT_EQ(line.Requests().size(), heard);
  EXPECT_EQ(dialogs.messages,
            std::vector<QString>{QString::fromStdString(
                "The procedure was not started: the record of unit U-8 cannot be written.\n" +
                path + ": not a records database, or damaged")});
}

// --- The Records window on a file of records --------------------------------

class RecordsWindowTest : public ::testing::Test {
 protected:
  void Put(const std::vector<Record>& records) {
    records::SqliteStore store(home.DatabasePath());
    for (const Record& record : records) store.Put(record);
  }
  std::vector<std::string> UuidsShown(RecordsWindow& window) {
    std::vector<std::string> uuids;
    for (int row = 0; row < window.model().rowCount(); ++row)
      uuids.push_back(window.model().RecordAt(row).uuid);
    return uuids;
  }
  static int64_t Minute(int minute) { return kNoonUs + int64_t{minute} * 60'000'000; }

  ScratchDataHome home;
};

struct FilterCase {
  const char* name;
  std::function<void(RecordsWindow&)> set;
  std::vector<std::string> shown;
};

TEST_F(RecordsWindowTest, FiltersShowTheRecordsTheyWantNewestFirst) {
  using O = RecordOutcome;
  Put({
      MakeRecord("a", Minute(1), "U1", 1, records::procedure::kNvramTest, O::Passed, "jig1"),
      MakeRecord("b", Minute(2), "U2", 2, records::procedure::kFlashTest, O::Failed, "jig1"),
      MakeRecord("c", Minute(3), "U1", 1, records::procedure::kProgram, O::Passed, "jig2"),
      MakeRecord("d", Minute(4), "", 3, records::procedure::kKeypadTest, O::Stopped, "jig2"),
      MakeRecord("e", Minute(5), "U1", 1, records::procedure::kNvramTest, O::Interrupted, "jig1"),
  });
  const auto at = [](int minute) {
    return QDateTime::fromMSecsSinceEpoch(Minute(minute) / 1000, Qt::UTC).toLocalTime();
  };
  const FilterCase cases[] = {
      {"none", [](RecordsWindow&) {}, {"e", "d", "c", "b", "a"}},
      {"unit", [](RecordsWindow& w) { w.unit->setText("U1"); }, {"e", "c", "a"}},
      {"address", [](RecordsWindow& w) { w.address->setText("2"); }, {"b"}},
      {"procedure",
       [](RecordsWindow& w) { w.procedure->setCurrentText("nvram-test"); },
       {"e", "a"}},
      {"outcome", [](RecordsWindow& w) { w.outcome->setCurrentText("failed"); }, {"b"}},
      {"station", [](RecordsWindow& w) { w.station->setText("jig2"); }, {"d", "c"}},
      {"since and until",
       [&](RecordsWindow& w) {
         w.since_on->setChecked(true);
         w.since->setDateTime(at(2));
         w.until_on->setChecked(true);
         w.until->setDateTime(at(4));
       },
       {"c", "b"}},
      {"unit and station",
       [](RecordsWindow& w) {
         w.unit->setText("U1");
         w.station->setText("jig1");
       },
       {"e", "a"}},
  };
  for (const FilterCase& filter : cases) {
    WindowRecording recording({});
    RecordsWindow window(recording);
    window.show();
    filter.set(window);
    window.ApplyFilter();
    EXPECT_EQ(UuidsShown(window), filter.shown) << filter.name;
    EXPECT_TRUE(window.model().complete()) << filter.name;
  }
}

// Pages end in the middle of runs that started in the same microsecond:
// each record is shown once, in the store's order turned round.
TEST_F(RecordsWindowTest, PagesShowEveryRecordOnceNewestFirst) {
  std::vector<Record> records;
  for (int i = 0; i < 450; ++i) {
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    records.push_back(MakeRecord(uuid, kNoonUs + i / 150));
  }
  Put(records);
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();

  RecordsModel& model = window.model();
  EXPECT_EQ(model.rowCount(), 200);
  EXPECT_EQ(window.counts->text(), "200 records shown, more below");
  ASSERT_TRUE(model.canFetchMore({}));
  model.fetchMore({});
  EXPECT_EQ(model.rowCount(), 400);
  model.fetchMore({});
  EXPECT_EQ(model.rowCount(), 450);
  EXPECT_FALSE(model.canFetchMore({}));
  EXPECT_EQ(window.counts->text(), "450 records");
  for (int row = 0; row < 450; ++row)
    ASSERT_EQ(model.RecordAt(row).uuid, records[static_cast<size_t>(449 - row)].uuid) << row;
}

TEST_F(RecordsWindowTest, ExportWritesEveryRecordTheFilterWantsAsCsv) {
  Record programmed = MakeRecord("p", Minute(1), "U1", 7, records::procedure::kProgram);
  programmed.messages = {"QTN Programlandı", "say \"hi\", then\nstop"};
  programmed.file = records::SentFile{"/tmp/a,b.qtn", 8192, std::string(64, 'f'), 10000};
  programmed.retried_blocks = 2;
  programmed.slot = records::SlotFacts{"jig, 3", 3};
  Record other = MakeRecord("q", Minute(2), "U2");
  Record unfinished = MakeRecord("r", Minute(3), "U1");
  unfinished.outcome = RecordOutcome::Interrupted;
  unfinished.ended_us.reset();
  unfinished.duration_ms.reset();
  Put({programmed, other, unfinished});

  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  window.unit->setText("U1");
  window.ApplyFilter();
  const std::string path = home.folder().Path("records.csv");
  ASSERT_TRUE(window.ExportCsv(QString::fromStdString(path)));

  EXPECT_EQ(FileBytes(path),
            "uuid,unit,address,version,procedure,outcome,messages,started,ended,"
            "duration_ms,station,login,program_version,port_device,port_adapter,baud,file_name,"
            "file_size,file_sha256,file_whole_size,retried_blocks,plan_name,plan_revision,"
            "plan_sha256,plan_steps,slot_name,slot_index\r\n"
            "r,U1,1,QTN-50 V3.2,nvram-test,interrupted,[],2027-01-15T08:03:00.000000Z,,,jig1,"
            "tester,10.0,/dev/ttyUSB0,,57600,,,,,0,,,,,,\r\n"
            "p,U1,7,QTN-50 V3.2,program,passed,"
            "\"[\"\"QTN Programlandı\"\",\"\"say \\\"\"hi\\\"\", then\\nstop\"\"]\","
            "2027-01-15T08:01:00.000000Z,2027-01-15T08:01:00.812000Z,812,jig1,tester,10.0,"
            "/dev/ttyUSB0,,57600,\"/tmp/a,b.qtn\",8192," +
                std::string(64, 'f') + ",10000,2,,,,,\"jig, 3\",3\r\n");
  EXPECT_EQ(window.result->text(), QString::fromStdString("2 records exported to " + path));
}

TEST_F(RecordsWindowTest, TheSlotColumnShowsTheFixtureEachRunWasOn) {
  Record named = MakeRecord("a", Minute(1), "U1");
  named.slot = records::SlotFacts{"jig 2", 2};
  Record unnamed = MakeRecord("b", Minute(2), "U2");
  unnamed.slot = records::SlotFacts{"", 5};
  Record escaped = MakeRecord("c", Minute(3), "U3");
  escaped.slot = records::SlotFacts{"jig\x1B[2J", 4};
  Record one_line = MakeRecord("d", Minute(4), "U4");
  Put({named, unnamed, escaped, one_line});
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  const int slot = int(RecordColumn::Slot);
  EXPECT_EQ(window.model().headerData(slot, Qt::Horizontal).toString(), QStringLiteral("Slot"));
  ASSERT_EQ(window.model().rowCount(), 4);
  QStringList shown;
  for (int row = 0; row < 4; ++row)
    shown << window.model().data(window.model().index(row, slot)).toString();
  // Newest first.
  EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("jig\\x1B[2J"), QStringLiteral("5"),
                                QStringLiteral("jig 2")}));
  EXPECT_TRUE(RecordWholeText(named, false).contains(QStringLiteral("\nSlot: jig 2 (2)\n")));
  EXPECT_FALSE(RecordWholeText(one_line, false).contains(QStringLiteral("Slot")));
}

TEST_F(RecordsWindowTest, LabelsOfAnOlderFileAreShownAndExportedEscaped) {
  const std::pair<std::string, QString> labels[] = {
      {"JIG-7", QStringLiteral("JIG-7")},
      {"\xC3\x87"
       "A\xC4\x9E",
       QStringLiteral("ÇAĞ")},
      {"JIG\xFF", QStringLiteral("JIG\\xFF")},
      {"JIG\x1B[2J", QStringLiteral("JIG\\x1B[2J")},
      {"A\xC2\x9B", QStringLiteral("A\\xC2\\x9B")},
      {"A\\B", QStringLiteral("A\\\\B")},
  };
  std::vector<Record> records;
  for (size_t i = 0; i < std::size(labels); ++i)
    records.push_back(MakeRecord(std::string(1, char('a' + i)), Minute(int(i)), labels[i].first));
  Put(records);
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  ASSERT_EQ(window.model().rowCount(), int(std::size(labels)));
  for (size_t i = 0; i < std::size(labels); ++i) {
    const int row = int(std::size(labels) - 1 - i);  // newest first
    EXPECT_EQ(window.model().data(window.model().index(row, int(RecordColumn::Unit))).toString(),
              labels[i].second)
        << i;
  }
  const std::string path = home.folder().Path("records.csv");
  ASSERT_TRUE(window.ExportCsv(QString::fromStdString(path)));
  std::istringstream lines(FileBytes(path));
  std::string header;
  std::getline(lines, header);
  std::vector<std::string> units;
  for (std::string line; std::getline(lines, line);)
    units.push_back(line.substr(2, line.find(',', 2) - 2));
  EXPECT_EQ(units, (std::vector<std::string>{"A\\\\B", "A\\xC2\\x9B", "JIG\\x1B[2J", "JIG\\xFF",
                                             "\xC3\x87"
                                             "A\xC4\x9E",
                                             "JIG-7"}));
}

TEST_F(RecordsWindowTest, AStoreInAFolderThatCannotBeWrittenIsShownAndLeftAsItWas) {
  Put({MakeRecord("a", Minute(1), "U1"), MakeRecord("b", Minute(2), "U2")});
  const std::string path = home.DatabasePath();
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const std::string before = FileBytes(path);
  chmod(path.c_str(), 0444);
  chmod(folder.c_str(), 0555);
  std::vector<std::string> shown;
  QString counts;
  QString problem;
  {
    WithoutFileOverride as_a_user;
    WindowRecording recording({});
    problem = recording.problem();
    RecordsWindow window(recording);
    window.show();
    window.ApplyFilter();
    shown = UuidsShown(window);
    counts = window.counts->text();
  }
  chmod(folder.c_str(), 0755);
  chmod(path.c_str(), 0644);
  // No run can be recorded there, and what the file holds is shown.
  EXPECT_TRUE(problem.startsWith(QStringLiteral("Records are not kept: ")))
      << problem.toStdString();
  EXPECT_EQ(shown, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(counts, "2 records");
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

// A file another program holds whole (its locking mode exclusive) cannot
// be read: the window says why after one wait of the store, not one per
// look at the file.
TEST_F(RecordsWindowTest, AFileHeldWholeByAnotherProgramIsSaidAfterOneWait) {
  Put({MakeRecord("a", Minute(1), "U1")});
  const std::string path = home.DatabasePath();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                         nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(other);
  WindowRecording recording({});
  RecordsWindow window(recording);
  const auto start = std::chrono::steady_clock::now();
  window.ApplyFilter();
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_GE(waited, 5.0);
  EXPECT_LT(waited, 5.5);
  // Why no run can be recorded is said first, as for any unusable file.
  EXPECT_EQ(window.counts->text(),
            QStringLiteral("Records are not kept: %1: held by another program for too long")
                .arg(QString::fromStdString(path)));
  EXPECT_TRUE(UuidsShown(window).empty());
  // Let go, the file is read again.
  window.ApplyFilter();
  EXPECT_EQ(UuidsShown(window), std::vector<std::string>{"a"});
}

TEST_F(RecordsWindowTest, AnExportThatCannotBeWrittenSaysWhy) {
  Put({MakeRecord("a", Minute(1))});
  WindowRecording recording({});
  RecordsWindow window(recording);
  const std::string path = home.folder().Path("no-such-folder/records.csv");
  EXPECT_FALSE(window.ExportCsv(QString::fromStdString(path)));
  EXPECT_TRUE(
      window.result->text().startsWith(QString::fromStdString("Not exported to " + path + ": ")))
      << window.result->text().toStdString();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A plan run opened whole: its identity, then each step with every attempt
// and every measurement's value, unit, limit and outcome; a step after the
// one that ended the plan as not run.
TEST_F(RecordsWindowTest, ADoubleClickOnAPlanRunShowsItsStepsAttemptsAndMeasurements) {
  Record record =
      MakeRecord("p", Minute(1), "U1", 1, records::procedure::kPlan, RecordOutcome::Failed);
  record.plan = records::PlanFacts{
      "VT-200 final", "7", std::string(64, 'a'),
      R"([{"step":"Version","index":1,"kind":"version","ran":true,"result":"passed","ms":310,)"
      R"("attempts":[{"attempt":1,"result":"no answer","message":"iletişim hatası","ms":300,)"
      R"("measurements":[{"name":"version","value":null,"unit":"","limit":"matches QTN.*",)"
      R"("validator":{"matches":"QTN.*"},"ok":false}]},)"
      R"({"attempt":2,"result":"passed","message":"","ms":10,)"
      R"("measurements":[{"name":"version","value":"QTN VOLMAR TERMINAL V3.12 2026","unit":"",)"
      R"("limit":"matches QTN.*","validator":{"matches":"QTN.*"},"ok":true}]}]},)"
      R"({"step":"Counters","index":2,"kind":"counters","ran":true,"result":"failed","ms":20,)"
      R"("attempts":[{"attempt":1,"result":"failed","message":"","ms":20,"measurements":[)"
      R"({"name":"encoder","value":-3,"unit":"steps","limit":"== -2","validator":{"equals":-2},"ok":false},)"
      R"({"name":"attempts_per_exchange","value":1.5,"unit":"","limit":"x <= 1.5",)"
      R"("validator":{"low":null,"high":1.5,"comparison":"x <= high"},"ok":true}]}]},)"
      R"({"step":"NVRAM","index":3,"kind":"nvram-test","ran":false,"result":"not run","ms":0,"attempts":[]}])"};
  Put({record});
  WindowRecording recording({});
  RecordsWindow window(recording);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(window.model().rowCount(), 1);
  const QRect cell = window.view->visualRect(window.model().index(0, 3));
  // A double-click as the mouse gives it: the press it follows, then the second.
  QTest::mouseClick(window.view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(window.view->viewport(), Qt::LeftButton, {}, cell.center());
  auto* whole = window.findChild<QWidget*>(QStringLiteral("record_whole"));
  ASSERT_NE(whole, nullptr);
  const QString text = whole->findChild<QPlainTextEdit*>()->toPlainText();
  const QString plan =
      QStringLiteral(
          "\nPlan: VT-200 final\nPlan revision: 7\nPlan SHA-256: %1\nSteps:\n"
          "  1. Version (version): passed, 310 ms\n"
          "     attempt 1: no answer, 300 ms: iletişim hatası\n"
          "       version = no value, limit matches QTN.*: fail\n"
          "     attempt 2: passed, 10 ms\n"
          "       version = QTN VOLMAR TERMINAL V3.12 2026, limit matches QTN.*: pass\n"
          "  2. Counters (counters): failed, 20 ms\n"
          "     attempt 1: failed, 20 ms\n"
          "       encoder = -3 steps, limit == -2: fail\n"
          "       attempts_per_exchange = 1.5, limit x <= 1.5: pass\n"
          "  3. NVRAM (nvram-test): not run, 0 ms\n"
          "Messages:")
          .arg(QString(64, QLatin1Char('a')));
  EXPECT_TRUE(text.endsWith(plan)) << text.toStdString();
}

// What the file holds is not trusted: steps that are not JSON, or JSON of
// other shapes, are shown as far as they go and never crash the window.
TEST_F(RecordsWindowTest, PlanStepsOfTheWrongShapeAreShownAsFarAsTheyGo) {
  const struct {
    const char* steps;
    const char* shown;
  } cases[] = {
      {"not json", "Steps:\n  (steps not readable)\nMessages:"},
      {R"({"step":1})", "Steps:\n  (steps not readable)\nMessages:"},
      {R"([1,"x",[{"attempt":1}]])", "Steps:\nMessages:"},
      {R"([{"step":["x"],"index":"2","attempts":{"a":1}}])", "Steps:\n  2.  (): ,  ms\nMessages:"},
      {R"([{"step":"S","index":1,"attempts":[{"attempt":{},"measurements":[{"ok":"yes"},7]}]}])",
       "Steps:\n  1. S (): ,  ms\n     attempt : ,  ms\n        = no value, limit : "
       "fail\nMessages:"},
  };
  // A measured text that is empty is a value, not a missing one.
  const std::string empty_value =
      R"([{"step":"S","index":1,"attempts":[{"attempt":1,"measurements":[{"name":"n","value":"","ok":true}]}]}])";
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string cut = std::string(100'000, '[');
  for (const auto& c : std::vector<std::pair<std::string, std::string>>{
           {empty_value,
            "Steps:\n  1. S (): ,  ms\n     attempt 1: ,  ms\n       n = , limit : "
            "pass\nMessages:"},
           {deep, "Steps:\nMessages:"},
           {cut, "Steps:\n  (steps not readable)\nMessages:"}}) {
    Record record = MakeRecord("p", Minute(1), "U1", 1, records::procedure::kPlan);
    record.plan = records::PlanFacts{"P", "1", "", c.first};
    EXPECT_TRUE(RecordWholeText(record, false).endsWith(QString::fromStdString(c.second)))
        << RecordWholeText(record, false).toStdString();
  }
  for (const auto& c : cases) {
    Record record = MakeRecord("p", Minute(1), "U1", 1, records::procedure::kPlan);
    record.plan = records::PlanFacts{"P", "1", "", c.steps};
    EXPECT_TRUE(RecordWholeText(record, false).endsWith(QString::fromUtf8(c.shown)))
        << c.steps << "\n"
        << RecordWholeText(record, false).toStdString();
  }
}

}  // namespace
}  // namespace volmar::testing
