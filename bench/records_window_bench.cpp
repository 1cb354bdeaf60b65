// Measures the window's records against a database of a million records:
// how long the Records window takes to open and to read on, the process's
// memory while it shows them, its Yield tab and the yield report's HTML, and
// what recording adds to a procedure run.
// The database is filled by a child process first, so that the figures are
// those of a console that starts on a full file.
//
//   volmar50-records-window-bench [DATABASE]   (a scratch file when none is named)
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/recording/records_window.h"
#include "console/recording/window_recording.h"
#include "console/recording/yield_texts.h"
#include "console/recording/yield_view.h"
#include "link/clock.h"
#include "link/link.h"
#include "procedures/operator.h"
#include "records/record_columns.h"
#include "records/report_page.h"
#include "records/sqlite_store.h"
#include "records/yield_page.h"
#include "sim/in_memory_ports.h"
#include "sim/simulated_line.h"

namespace {

// The size of a database filled here. A file that already exists is used as it is, whatever number
// of records it holds.
constexpr int kRecords = 1'000'000;
constexpr int kRecordedRuns = 200;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot distort a figure; fractions of a
// millisecond are kept.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The highest resident memory so far, which Linux reports in kilobytes: 102400 gives 100. It never
// falls, so each reading covers everything the process did before it. RUSAGE_SELF leaves out the
// child that fills the database.
double PeakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// Accepts the success codes of every call used here: OK from exec, prepare and reset, DONE or ROW
// from a step. Otherwise it prints the connection's last error, so call it before another call on
// db replaces that message.
bool Check(int code, sqlite3* db) {
  if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return true;
  std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
  return false;
}

// A million records of 200,000 units, five runs each, one a second.
bool Fill(const std::string& path) {
  { volmar::records::SqliteStore schema(path); }
  sqlite3* db = nullptr;
  if (!Check(sqlite3_open(path.c_str(), &db), db)) return false;
  // Every column; those not bound below (the file's) stay NULL.
  std::string placeholders;
  // Builds "?1, ?2, ?3" and so on, one for each column. The numbers start at 1 like SQLite's bind
  // indexes, so the index bound below is the column's place in the list of names.
  for (size_t i = 1; i <= volmar::records::RecordColumns().size(); ++i) {
    placeholders += (i > 1 ? ", ?" : "?") + std::to_string(i);
  }
  const std::string sql = "INSERT INTO records (" + volmar::records::RecordColumnNames() +
                          ") VALUES (" + placeholders + ")";
  sqlite3_stmt* insert = nullptr;
  // One transaction spans all the inserts; without it each row would be a commit of its own and
  // the fill would take far longer. If BEGIN fails, the statement is not prepared and insert stays
  // null, which sqlite3_finalize accepts.
  bool ok = Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db) &&
            Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), db);
  // Picked by i % 5 while the unit is i / 5, so each unit goes through each of the five procedures
  // once.
  const char* procedures[] = {"program", "nvram-test", "flash-test", "keypad-test", "loop-test"};
  const int64_t base_us = 1'800'000'000'000'000;
  for (int i = 0; ok && i < kRecords; ++i) {
    // Room for the 36 characters and the closing zero. The last twelve digits are i padded with
    // zeros, which keeps the identifiers distinct.
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    char unit[16];
    // Rows 617280 to 617284 become U123456, the unit main filters for later.
    std::snprintf(unit, sizeof unit, "U%06d", i / 5);
    // Times are in microseconds, hence the 64-bit arithmetic: each record starts 1,000,000 after
    // the one before, and the million span about eleven and a half days.
    const int64_t started = base_us + int64_t{i} * 1'000'000;
    const std::string started_text = volmar::records::UtcText(started);
    const std::string ended_text = volmar::records::UtcText(started + 812'000);
    const auto text = [&](int column, const std::string& value) {
      // SQLite must copy the text at once: many of these values are temporaries that are gone
      // before sqlite3_step reads the bindings.
      sqlite3_bind_text(insert, column, value.c_str(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT);
    };
    text(1, uuid);
    text(2, unit);
    sqlite3_bind_int(insert, 3, i % 32 + 1);
    text(4, "QTN VOLMAR TERMINAL V3.12 2026");
    text(5, procedures[i % 5]);
    // One run in 50 fails, 20,000 in all. Every multiple of 50 is also a multiple of 5, so the
    // failures all fall on the first procedure, "program".
    text(6, i % 50 == 0 ? "failed" : "passed");
    text(7, "[\"NVRAM Test Tamam!\"]");
    text(8, started_text);
    text(9, ended_text);
    // The same 812 ms that lie between the start and end texts above; change them together.
    sqlite3_bind_int(insert, 10, 812);
    text(11, "jig" + std::to_string(i % 8));
    text(12, "tester");
    text(13, "10.0");
    text(14, "/dev/ttyUSB0");
    text(15, "ftdi_sio, FTDI, FT232R USB UART, 0403:6001");
    sqlite3_bind_int(insert, 16, 57600);
    sqlite3_bind_null(insert, 17);
    sqlite3_bind_null(insert, 18);
    sqlite3_bind_null(insert, 19);
    sqlite3_bind_int(insert, 20, 0);
    // The reset readies the statement for the next row but keeps its bindings, so each pass must
    // bind its columns anew. A failure here ends the loop.
    ok = Check(sqlite3_step(insert), db) && Check(sqlite3_reset(insert), db);
  }
  // Finalized on failure too, because sqlite3_close refuses a connection that still has
  // statements. When COMMIT is skipped, closing rolls the open transaction back.
  sqlite3_finalize(insert);
  ok = ok && Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
  return ok;
}

// The operator of a run that ends at once.
class QuietOperator final : public volmar::Operator {
 public:
  uint8_t Address() override { return 1; }
  uint16_t EepromAddress() override { return 0; }
  void ShowMessage(std::string_view) override {}
  std::string ChooseFile(volmar::FileDialog) override { return {}; }
  void SetProgress(int) override {}
  void ShowNvramText(const volmar::ByteText<16>&) override {}
  void WaitingForKey(bool) override {}
  bool AbandonRequested() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::filesystem::path scratch;
  if (argc > 1) {
    path = argv[1];
  } else {
    // mkdtemp writes the folder's name over the X's, so it needs a string it can change. The
    // variable scratch stays empty when a database is named, which tells the end of main to delete
    // nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "volmar-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    scratch = pattern;
    path = (scratch / "records.sqlite").string();
  }
  if (!std::filesystem::exists(path)) {
    const auto start = Clock::now();
    const pid_t child = fork();
    // The child leaves through _exit, so it neither runs the parent's exit handlers nor flushes
    // output buffers copied from it. The memory it used for the fill stays out of the parent's
    // peak.
    if (child == 0) _exit(Fill(path) ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as a failed fill, just like one that returned 1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    std::printf("filled %s with %d records in %.1f s\n", path.c_str(), kRecords,
                MsSince(start) / 1000);
  }

  // Created only after the fork, so the child never holds a copy of Qt's state or its display
  // connection.
  QApplication application(argc, argv);
  volmar::records::RecorderOptions options;
  options.database_path = path;
  auto start = Clock::now();
  volmar::WindowRecording recording(options);
  const double open_database_ms = MsSince(start);
  // Without a recorder there is no database to measure, so the reason is printed and the benchmark
  // ends.
  if (recording.recorder() == nullptr) {
    std::fprintf(stderr, "%s\n", recording.problem().toStdString().c_str());
    return 1;
  }

  start = Clock::now();
  volmar::RecordsWindow window(recording);
  window.show();
  // The time runs until the window is on the screen and its waiting events are handled, not just
  // until show returns. A window that never appears is reported in the row rather than ending the
  // run.
  const bool exposed = QTest::qWaitForWindowExposed(&window);
  QCoreApplication::processEvents();
  const double open_window_ms = MsSince(start);
  const int first_rows = window.model().rowCount();

  // Reading on: fifty pages further down.
  std::vector<double> page_ms;
  for (int page = 0; page < 50; ++page) {
    start = Clock::now();
    // The empty index stands for the model's root, whose rows are the records.
    window.model().fetchMore({});
    page_ms.push_back(MsSince(start));
  }
  std::sort(page_ms.begin(), page_ms.end());

  start = Clock::now();
  window.unit->setText(QStringLiteral("U123456"));
  // Setting the text is followed by an explicit ApplyFilter, so the filter's work falls inside the
  // timed part. In a database filled here this unit has five records.
  window.ApplyFilter();
  const double unit_filter_ms = MsSince(start);
  const int unit_rows = window.model().rowCount();
  QCoreApplication::processEvents();
  // Must be read before the Yield tab is opened: the peak cannot fall again, so a later reading
  // would include the yield's memory.
  const double peak_mb = PeakMegabytes();

  // The yield of every record: the tab's figures drawn, then the report.
  window.unit->clear();
  // Lifts the unit filter before the clock starts, so that the tab covers every record and the
  // list's own reading is not timed.
  window.ApplyFilter();
  start = Clock::now();
  window.tabs->setCurrentWidget(window.yield);
  // Runs the event loop until the figures are read, for ten minutes at most. When the time runs
  // out the row says "NOT shown" and its figure is only the wait.
  const bool yield_shown = QTest::qWaitFor([&] { return !window.yield_reading(); }, 10 * 60 * 1000);
  window.repaint();
  const double yield_tab_ms = MsSince(start);
  const double yield_peak_mb = PeakMegabytes();
  start = Clock::now();
  bool report_written = false;
  volmar::records::YieldPage yield;
  {
    // Opened inside the timed block, and closed at its end before the time is taken, so the
    // report's figure includes both. The yield itself is declared outside because the drawing
    // rounds below use its page.
    volmar::records::SqliteStore reading(path, volmar::records::SqliteStore::Access::Read);
    const volmar::records::YieldFilter everything;
    // As volmar50-cli writes it: each figure on a reading connection of its own.
    const volmar::records::StoreOpener beside =
        [&path]() -> std::unique_ptr<volmar::records::RecordStore> {
      return std::make_unique<volmar::records::SqliteStore>(
          path, volmar::records::SqliteStore::Access::Read);
    };
    yield = volmar::records::BuildYieldPage(reading, everything, volmar::YieldTexts(everything),
                                            volmar::YieldChartLocale(), beside);
    const std::string html = volmar::records::ReportPageHtml(yield.page);
    const std::string report = path + ".yield.html";
    // Written next to the database and removed at once; only whether the writing worked is kept.
    report_written = static_cast<bool>(std::ofstream(report, std::ios::binary) << html);
    std::filesystem::remove(report);
  }
  const double report_ms = MsSince(start);
  // The tab's drawing alone, from figures read: its widgets and charts.
  std::vector<double> draw_ms;
  for (int round = 0; round < 20; ++round) {
    start = Clock::now();
    window.yield->Show(yield.page);
    // repaint draws at once, whereas update would only queue the drawing and leave it out of the
    // time.
    window.repaint();
    draw_ms.push_back(MsSince(start));
  }
  std::sort(draw_ms.begin(), draw_ms.end());

  // What recording adds to a run: a procedure that ends at once, recorded.
  volmar::VirtualClock time;
  volmar::sim::SimulatedLine line;
  volmar::sim::InMemoryPorts ports(time, line);
  volmar::Link link(time, ports);
  QuietOperator op;
  std::vector<double> run_ms;
  for (int run = 0; run < kRecordedRuns; ++run) {
    start = Clock::now();
    // The procedure returns an empty result without touching the link, so nearly all the time
    // measured is the recording. These runs are added to the database, which is why they come
    // after the row counts and the yield.
    recording.Run(volmar::records::procedure::kNvramTest, 1, "V3.12", link, op,
                  [](volmar::Operator&) { return volmar::ProcedureResult{}; });
    run_ms.push_back(MsSince(start));
  }
  std::sort(run_ms.begin(), run_ms.end());

  // The table is printed only now, so that no output falls between the measurements.
  std::printf("\n%-52s %10s %10s\n", "figure", "measured", "target");
  std::printf("%-52s %10.1f\n", "open the records database (ms)", open_database_ms);
  std::printf("%-52s %10.1f %10s  (%d rows, %s)\n", "open the Records window (ms)", open_window_ms,
              "< 300", first_rows, exposed ? "exposed" : "NOT exposed");
  // The times are sorted, so the middle of 50 is the 26th smallest and the last is the slowest.
  std::printf("%-52s %10.1f\n", "read on one page, median (ms)", page_ms[page_ms.size() / 2]);
  std::printf("%-52s %10.1f\n", "read on one page, slowest (ms)", page_ms.back());
  std::printf("%-52s %10.1f %10s  (%d rows)\n", "filter by unit (ms)", unit_filter_ms, "",
              unit_rows);
  std::printf("%-52s %10.1f %10s\n", "peak memory of the process (MB)", peak_mb, "< 100");
  std::printf("%-52s %10.1f %10s  (%s)\n", "show the Yield tab of every record (ms)", yield_tab_ms,
              "< 500", yield_shown ? "shown" : "NOT shown");
  std::printf("%-52s %10.1f\n", "draw the Yield tab from its figures, median (ms)",
              draw_ms[draw_ms.size() / 2]);
  std::printf("%-52s %10.1f %10s\n", "peak memory with the Yield tab shown (MB)", yield_peak_mb,
              "< 150");
  std::printf("%-52s %10.1f %10s  (%s)\n", "write the yield report of every record (ms)", report_ms,
              "< 2000", report_written ? "written" : "NOT written");
  std::printf("%-52s %10.2f %10s\n", "recording a run, median (ms)", run_ms[run_ms.size() / 2],
              "< 2");
  // With 200 runs this is index 190, which leaves nine slower runs above it.
  std::printf("%-52s %10.2f\n", "recording a run, 95th percentile (ms)",
              run_ms[run_ms.size() * 95 / 100]);
  // Only a scratch folder made here is deleted. A named database stays, and the next start with it
  // skips the fill.
  if (!scratch.empty()) std::filesystem::remove_all(scratch);
  return 0;
}
