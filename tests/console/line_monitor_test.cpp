// The "Line monitor": every frame of the line and its verdict, as rows of
// the window's table, against the simulated terminal on virtual time.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <functional>

#include "console/documents_folder.h"
#include "console/line_monitor/line_monitor_window.h"
#include "console/line_monitor/line_row_text.h"
#include "tests/support/console_fixture.h"
#include "tests/support/reply_frames.h"
#include "tests/support/tshark.h"

namespace volmar::testing {
namespace {

// Sets com1: up before the monitor opens, so the first row a test sees comes from its own traffic.
class LineMonitorTest : public ConsoleTest {
 protected:
  LineMonitorTest() {
    Kosulla();
    form.ShowLineMonitor();
    monitor = form.line_monitor();
  }

  // The rows shown after a refresh, each its cells from `from_column` on
  // (from the direction, past the two times, unless told) joined by " | ".
  std::vector<std::string> Shown(int from_column = 2) {
    // Rows wait in the log until a refresh, so one is done here. A paused monitor keeps its table
    // through it, which the pause tests rely on.
    monitor->Refresh();
    std::vector<std::string> rows;
    const LineMonitorModel& model = monitor->model();
    for (int row = 0; row < model.rowCount(); ++row) {
      QStringList cells;
      for (int column = from_column; column < model.columnCount(); ++column)
        cells << model.index(row, column).data().toString();
      rows.push_back(cells.join(" | ").toStdString());
    }
    return rows;
  }
  // Reads the table as it stands, without a refresh; the caller refreshes first.
  QString Cell(int row, LineColumn column) {
    return monitor->model().index(row, static_cast<int>(column)).data().toString();
  }
  // Writes each row's number as two bytes, low byte first, so a row can be recognised by its
  // content: 20004 is 0x4E24 and shows as "24 4E". The numbering starts from 0 again at each call.
  void AddAuxRows(int count) {
    for (int i = 0; i < count; ++i) {
      const uint8_t bytes[] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
      monitor->log().AuxWritten(bytes);
    }
  }

  // Not owned. It points to the form's monitor here, and SaveAs turns it to a monitor of its own
  // so that the helpers above follow.
  LineMonitorWindow* monitor = nullptr;
};

const std::string kQuery = "out | 1 | 57 query | 1 | AA 01 FE 04 FB 39 02 04 00 AF 9C |  | ";
// The frame in parts: AA starts it, 01 FE is the address with its complement, 04 FB the length
// with its complement, 39 the command (57), and AF 9C the CRC 0x9CAF, low byte first. The last two
// cells are empty, as a sent frame has no verdict and no records.
std::string Query(int attempt) {
  return "out | 1 | 57 query | " + std::to_string(attempt) +
         " | AA 01 FE 04 FB 39 02 04 00 AF 9C |  | ";
}
// Flags 80 with complement 7F announce records, and 0D F2 gives their length, 13: the tag 0C, the
// key group 00, the ten characters "SAYIM 0042" and a closing 00. The CRC 0x5F9F follows, low byte
// first, which makes 22 bytes.
const std::string kReplyBytes = "AA 01 FE 80 7F 0D F2 0C 00 53 41 59 49 4D 20 30 30 34 32 00 9F 5F";
std::string Accepted(int attempt) {
  return "in | 1 | 57 query | " + std::to_string(attempt) + " | " + kReplyBytes +
         " | accepted: Tamam | key group 0, data text \"SAYIM 0042\"";
}
// A missing reply still gets its row, with the attempt it belongs to and an empty bytes cell.
std::string NoReply(int attempt) {
  return "in | 1 | 57 query | " + std::to_string(attempt) + " |  | rejected: no reply | ";
}

// A fault of the simulated terminal and the complete list of rows it should lead to.
struct ExchangeCase {
  const char* name;
  std::function<void(sim::Faults&)> fault;
  std::vector<std::string> rows;  // every cell but the time
};

class LineMonitorExchanges : public LineMonitorTest,
                             public ::testing::WithParamInterface<ExchangeCase> {};

// "SOR" sends the query 57 once; the terminal's reply carries record 12.
TEST_P(LineMonitorExchanges, EachAttemptIsARowWithItsVerdict) {
  // Set before the click, because the whole exchange with its repeats is over when click()
  // returns.
  GetParam().fault(terminal.faults());
  form.ui.SOR->click();
  EXPECT_EQ(Shown(), GetParam().rows);
}

// A query is sent at most three times. With no_answer on for good all three are rejected, while
// Times(2) uses the fault up and the third is accepted. In the bad CRC row the last two bytes are
// 9E 5E in place of 9F 5F, one bit off in each.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, LineMonitorExchanges,
    ::testing::Values(
        ExchangeCase{"Accepted", [](sim::Faults&) {}, {Query(1), Accepted(1)}},
        ExchangeCase{"NoReplyThreeAttempts",
                     [](sim::Faults& f) { f.no_answer.Always(); },
                     {Query(1), NoReply(1), Query(2), NoReply(2), Query(3), NoReply(3)}},
        ExchangeCase{"AcceptedAtTheThirdAttempt",
                     [](sim::Faults& f) { f.no_answer.Times(2); },
                     {Query(1), NoReply(1), Query(2), NoReply(2), Query(3), Accepted(3)}},
        ExchangeCase{"BadCrc",
                     [](sim::Faults& f) { f.wrong_crc.Times(1); },
                     {Query(1),
                      "in | 1 | 57 query | 1 | "
                      "AA 01 FE 80 7F 0D F2 0C 00 53 41 59 49 4D 20 30 30 34 32 00 9E 5E"
                      " | rejected: bad CRC | ",
                      Query(2), Accepted(2)}},
        ExchangeCase{"NoStartByte",
                     [](sim::Faults& f) { f.garbage.Times(1); },
                     {Query(1),
                      "in | 1 | 57 query | 1 | 13 37 C0 FF EE 55 00 42 99 01 | rejected: no start "
                      "byte | ",
                      Query(2), Accepted(2)}},
        ExchangeCase{"HalfARecordReply",
                     [](sim::Faults& f) {
                       // The reply's second half comes long after the wait.
                       f.split_answer.Times(1);
                       // Far longer than the 50 ms the line waits for a reply, so the first 11 of
                       // the 22 bytes are judged alone and fail on their CRC.
                       f.split_gap_ms = 200;
                     },
                     {Query(1),
                      "in | 1 | 57 query | 1 | AA 01 FE 80 7F 0D F2 0C 00 53 41 | rejected: bad "
                      "CRC | ",
                      Query(2), Accepted(2)}}),
    [](const auto& row) { return std::string(row.param.name); });

// A reply without records is five bytes and carries no CRC. Cut after two, it is rejected as too
// short, and its other three bytes turn up later with no exchange to belong to.
TEST_F(LineMonitorTest, AShortReplyAndTheBytesLeftOverFromIt) {
  terminal.faults().split_answer.Times(1);
  terminal.faults().split_gap_ms = 200;
  form.ui.ONAY->click();  // answered by a bare five-byte reply, cut after two
  // Lets the 200 ms gap run out, so FE 00 FF is already waiting when the next ONAY is sent. Those
  // bytes must be thrown away first, or they would be read as the start of the new reply.
  time.SleepMs(300);
  form.ui.ONAY->click();
  // The text on each side of the attempt number, which is the only cell that differs between the
  // sent rows.
  const std::string confirm = "out | 1 | 54 confirm key | ";
  const std::string frame = " | AA 01 FE 04 FB 36 01 04 01 9D 48 |  | ";
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         confirm + "1" + frame,
                         "in | 1 | 54 confirm key | 1 | AA 01 | rejected: fewer than five bytes | ",
                         confirm + "2" + frame,
                         "in | 1 | 54 confirm key | 2 | AA 01 FE 00 FF | accepted: Tamam | ",
                         "in |  |  |  | FE 00 FF | left over, thrown away | ",
                         confirm + "1" + frame,
                         "in | 1 | 54 confirm key | 1 | AA 01 FE 00 FF | accepted: Tamam | ",
                     }));
}

TEST_F(LineMonitorTest, TimeIsMillisecondsSinceTheFirstRow) {
  // This second must not show: time counts from the first row and not from the opening of the
  // monitor.
  time.SleepMs(1000);
  form.ui.SOR->click();
  monitor->Refresh();
  // 11 bytes at 57600 baud, then the 50 ms wait; the next frame leaves after
  // its own line time.
  EXPECT_EQ(Cell(0, LineColumn::Time), "0.0");
  EXPECT_EQ(Cell(1, LineColumn::Time), "50.0");
  form.ui.SOR->click();
  monitor->Refresh();
  // Eleven bytes of ten bits are 110 bits, 1.9 ms at 57600 baud, so the second query is stamped
  // 50.0 + 1.9 = 51.9. The first was stamped after its own line time too, which is why that time
  // does not appear in the 50.0.
  EXPECT_EQ(Cell(2, LineColumn::Time), "51.9");
}

TEST_F(LineMonitorTest, AuxiliaryTrafficOfTheLoopTestInItsOwnColour) {
  // The loop test needs a terminal at the far end of the auxiliary line, and INIRS232 has to set
  // com2: up before RS232T can use it.
  line.set_aux_terminal(1);
  form.ui.INIRS232->trigger();
  form.ui.RS232T->trigger();
  monitor->Refresh();
  const LineMonitorModel& model = monitor->model();
  int aux_out = 0, aux_in = 0;
  // Taken from the running palette and not written as a fixed colour, so the check holds under any
  // theme.
  const QBrush aux_colour = QApplication::palette().brush(QPalette::Link);
  for (int row = 0; row < model.rowCount(); ++row) {
    const QString direction = Cell(row, LineColumn::Direction);
    const QVariant colour = model.index(row, 0).data(Qt::ForegroundRole);
    if (direction.startsWith("aux")) {
      EXPECT_EQ(colour.value<QBrush>(), aux_colour) << row;
      EXPECT_EQ(Cell(row, LineColumn::Command), "") << row;
      (direction == "aux out" ? aux_out : aux_in)++;
    } else {
      // An invalid value leaves the row in the view's normal text colour.
      EXPECT_FALSE(colour.isValid()) << row;
    }
  }
  // Eight passes of 32 bytes come in; "0" to "z", each with CR LF, go out.
  EXPECT_EQ(aux_in, 8);
  // 122 - 48 + 1 = 75 rows, one for each character from "0" to "z".
  EXPECT_EQ(aux_out, 'z' - '0' + 1);
  EXPECT_EQ(dialogs.messages.back(), "QTNRS232 Okuma Tamam!");
  // The first pass's pattern, 4 * a + 1 for a = 1..32.
  for (int row = 0; row < model.rowCount(); ++row) {
    // Only the first incoming row is checked. For a = 1 to 4 the pattern gives 5, 9, 13 and 17,
    // that is 05 09 0D 11.
    if (Cell(row, LineColumn::Direction) != "aux in") continue;
    EXPECT_TRUE(Cell(row, LineColumn::Bytes).startsWith("05 09 0D 11")) << row;
    break;
  }
}

TEST_F(LineMonitorTest, NewRowsReachTheViewOnlyWithARefresh) {
  EXPECT_EQ(LineMonitorWindow::kRefreshMs, 100);
  form.ui.SOR->click();
  // Both rows are in the log by now, but the table takes them over only in a refresh, so a busy
  // line does not redraw the view for each frame.
  EXPECT_EQ(monitor->model().rowCount(), 0);
  monitor->Refresh();
  EXPECT_EQ(monitor->model().rowCount(), 2);
}

TEST_F(LineMonitorTest, KeepsTheLast20000RowsAndCountsTheDropped) {
  // Five more than the table shows: rows 0 to 4 go, and the first one left is number 5, "05 00".
  AddAuxRows(20'005);
  monitor->Refresh();
  EXPECT_EQ(monitor->model().rowCount(), 20'000);
  EXPECT_EQ(monitor->model().dropped(), 5u);
  EXPECT_EQ(Cell(0, LineColumn::Bytes), "05 00");
  EXPECT_EQ(Cell(19'999, LineColumn::Bytes), "24 4E");  // 20004
  EXPECT_EQ(monitor->counts->text(), "20000 rows, 5 dropped");

  // More rows between two refreshes than the log holds: the newest still show.
  AddAuxRows(30'000);
  monitor->Refresh();
  EXPECT_EQ(monitor->model().rowCount(), 20'000);
  EXPECT_EQ(monitor->model().dropped(), 30'005u);
  EXPECT_EQ(Cell(0, LineColumn::Bytes), "10 27");  // 10000
  EXPECT_EQ(monitor->counts->text(), "20000 rows, 30005 dropped");
}

TEST_F(LineMonitorTest, TheDeviceGoingAndComingBackAreRowsOfTheirOwn) {
  ConnectionState state;
  state.device = "/dev/ttyUSB0";
  // The three states in the order a pulled and replugged adapter goes through them. Such rows put
  // the port's name in the direction cell and the device's path in the bytes cell, and leave
  // address, command and attempt empty.
  for (const Connection connection : {Connection::Gone, Connection::Held, Connection::Connected}) {
    state.connection = connection;
    monitor->log().DeviceChanged(ComPort::Com1, state);
  }
  form.ui.SOR->click();
  state.device = "/dev/ttyUSB1";
  state.connection = Connection::Gone;
  monitor->log().DeviceChanged(ComPort::Com2, state);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "com1: |  |  |  | /dev/ttyUSB0 | device gone | ",
                         "com1: |  |  |  | /dev/ttyUSB0 | device back, cannot be opened yet | ",
                         "com1: |  |  |  | /dev/ttyUSB0 | device back, set up as before | ",
                         Query(1), Accepted(1), "com2: |  |  |  | /dev/ttyUSB1 | device gone | "}));
}

TEST_F(LineMonitorTest, PauseFreezesTheTableAndTheLineIsStillRecorded) {
  form.ui.SOR->click();
  monitor->pause->click();
  // Makes the paused exchange four rows long: a query, its rejected reply, the repeat and the
  // accepted reply.
  terminal.faults().wrong_crc.Times(1);
  form.ui.SOR->click();
  EXPECT_EQ(Shown(), (std::vector<std::string>{Query(1), Accepted(1)}));
  EXPECT_EQ(monitor->counts->text(), "2 rows, 0 dropped, paused: 4 new rows recorded");
  monitor->pause->click();
  EXPECT_EQ(Shown().size(), 6u);
  // Checks the end of the row without spelling out its bytes: the row is cut before " | rejected"
  // and the expected ending is put back. If the marker is missing, substr keeps the whole row and
  // the comparison fails.
  EXPECT_EQ(Shown()[3],
            Shown()[3].substr(0, Shown()[3].find(" | rejected")) + " | rejected: bad CRC | ");
  EXPECT_EQ(monitor->counts->text(), "6 rows, 0 dropped");
}

// A paused table loses rows only when the ring is full: the oldest, counted.
TEST_F(LineMonitorTest, PausedPastTheRingTheOldestRowsGoAndAreCounted) {
  AddAuxRows(10);
  monitor->Refresh();
  monitor->pause->click();
  // Ten rows and capacity - 5 more are five too many for the ring. The frozen table therefore
  // loses rows 0 to 4 of its ten and keeps 5 to 9.
  AddAuxRows(LineLog::kDefaultCapacity - 5);
  monitor->Refresh();
  EXPECT_EQ(monitor->model().rowCount(), 5);
  EXPECT_EQ(Cell(0, LineColumn::Bytes), "05 00");
  EXPECT_EQ(monitor->model().dropped(), 5u);
  monitor->pause->click();
  // The table is full straight after the click, so leaving the pause brings the newest rows in
  // without a separate refresh.
  EXPECT_EQ(monitor->model().rowCount(), static_cast<int>(LineMonitorModel::kShownRows));
}

TEST_F(LineMonitorTest, ClearEmptiesTheTableAndStartsTheTimeAgain) {
  form.ui.SOR->click();
  monitor->pause->click();
  form.ui.SOR->click();
  monitor->pause->click();
  // Done only to put a result text in the window, so that the check after the clear proves the
  // text was removed.
  ASSERT_TRUE(monitor->SaveRows(QDir::temp().filePath("volmar-line-monitor-clear.txt")));
  QFile::remove(QDir::temp().filePath("volmar-line-monitor-clear.txt"));
  monitor->clear->click();
  EXPECT_EQ(monitor->model().rowCount(), 0);
  EXPECT_EQ(monitor->counts->text(), "0 rows, 0 dropped");
  EXPECT_EQ(monitor->save_result->text(), "");
  // Tells the two possible starting points apart: counted from the clear, the next row would not
  // read 0.0.
  time.SleepMs(500);
  form.ui.SOR->click();
  monitor->Refresh();
  EXPECT_EQ(Cell(0, LineColumn::Time), "0.0");
}

TEST_F(LineMonitorTest, FollowsTheNewestRowUnlessScrolledUp) {
  QScrollBar* bar = monitor->view->verticalScrollBar();
  AddAuxRows(200);
  monitor->Refresh();
  // Without enough rows to scroll, value and maximum would both be 0 and the checks below would
  // hold whatever the window did.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  bar->setValue(3);
  AddAuxRows(50);
  monitor->Refresh();
  // With 250 rows nothing has been dropped from the top, so an unchanged scroll value still means
  // the same first row in view.
  EXPECT_EQ(bar->value(), 3);
  bar->setValue(bar->maximum());
  AddAuxRows(50);
  monitor->Refresh();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(monitor->model().rowCount(), 300);
}

// 2027-01-02 03:04:05.678 UTC, the wall clock at the log's origin.
uint64_t FixedEpochUs() {
  // In microseconds: the 678 before the last three digits is the .678 of the second.
  return 1'798'859'045'678'000;
}

// The monitor over a log of its own, whose wall clock stands still, under
// UTC.
// The pane below the table shows the selected row whole: its frame in hex
// and text with offsets, and its fields as the dissector names them.
TEST_F(LineMonitorTest, TheDetailPaneShowsTheSelectedFrameWhole) {
  // Gives four rows: query, reply with a bad CRC, repeated query, accepted reply. The test selects
  // 1, 0 and 3 of them.
  terminal.faults().wrong_crc.Times(1);
  form.ui.SOR->click();
  monitor->Refresh();
  // The view shows the filter and not the table's model, so the index has to come from the filter;
  // a view ignores an index of another model.
  monitor->view->setCurrentIndex(monitor->filter().index(1, 0));
  const QStringList detail = monitor->detail->toPlainText().split('\n');
  ASSERT_GE(detail.size(), 4);
  // Only the end is compared, as the line begins with the row's wall-clock time, which is not
  // fixed in this test.
  EXPECT_TRUE(detail[0].endsWith("   50.0 ms   in   rejected: bad CRC")) << detail[0].toStdString();
  EXPECT_EQ(detail[1], "22 bytes");
  // Sixteen bytes a line with a wider gap after the eighth. The text column reads the bytes as
  // Windows-1254, so FE is "ş" and 80 is "€", and control bytes become dots.
  EXPECT_EQ(detail[2], "0000  AA 01 FE 80 7F 0D F2 0C  00 53 41 59 49 4D 20 30  ª.ş€..ò..SAYIM 0");
  EXPECT_EQ(detail[3], "0010  30 34 32 00 9E 5E                                 042..^");
  // The fields start at the seventh line. With the CRC wrong, the record block is given by its
  // length only, and no volmar.record fields follow; compare the accepted reply below. The CRC
  // bytes 9E 5E read as 0x5E9E, low byte first.
  EXPECT_EQ(detail.mid(6).join('\n'),
            "volmar.verdict = 4\n"
            "volmar.start = 0xAA\n"
            "volmar.reply.byte1 = 0x01\n"
            "volmar.reply.byte2 = 0xFE\n"
            "volmar.flags = 0x80\n"
            "volmar.flags.records = 1\n"
            "volmar.flags.motor = 0\n"
            "volmar.status = 0 (Tamam)\n"
            "volmar.reply.byte4 = 0x7F\n"
            "volmar.records.length = 13\n"
            "volmar.records.byte = 0xF2\n"
            "volmar.crc = 0x5E9E\n"
            "volmar.crc.computed = 0x5F9F\n"
            "volmar.crc.status = bad");

  // A sent frame has address and command fields where a reply has flags and status. Each
  // complement is 255 less its value: 254 for address 1 and 251 for length 4.
  monitor->view->setCurrentIndex(monitor->filter().index(0, 0));
  EXPECT_TRUE(monitor->detail->toPlainText().endsWith(
      "volmar.start = 0xAA\nvolmar.address = 1\nvolmar.address.complement = 254\n"
      "volmar.length = 4\nvolmar.length.complement = 251\nvolmar.doubled = 0\n"
      "volmar.command = 57 (query)\nvolmar.crc = 0x9CAF\nvolmar.crc.computed = 0x9CAF\n"
      "volmar.crc.status = good"))
      << monitor->detail->toPlainText().toStdString();

  monitor->view->setCurrentIndex(monitor->filter().index(3, 0));
  EXPECT_TRUE(monitor->detail->toPlainText().endsWith(
      "volmar.crc.status = good\nvolmar.record.tag = 12\nvolmar.record.key_group = 0\n"
      "volmar.record.data_text = \"SAYIM 0042\""))
      << monitor->detail->toPlainText().toStdString();
}

// Filter settings and the rows they should leave; a setting not given lets everything pass.
struct FilterCase {
  const char* name;
  LineFilterSettings settings;
  std::vector<int> rows;  // of the table, in order
};

class LineMonitorFilter : public LineMonitorTest,
                          public ::testing::WithParamInterface<FilterCase> {};

// Rows: 0-1 SOR to 1 (no reply), 2-3 its second attempt (accepted), 4-5
// ONAY to 2 (accepted), 6 the device gone, 7 auxiliary out.
TEST_P(LineMonitorFilter, ShowsTheRowsThatPass) {
  // A second terminal on the line, so that ONAY to address 2 is answered and the address filter
  // has something to tell apart.
  line.AddTerminal(2).SetLively(false, 0);
  terminal.faults().no_answer.Times(1);
  form.ui.SOR->click();
  form.ui.adres->SetValue(2);
  form.ui.ONAY->click();
  ConnectionState gone;
  gone.connection = Connection::Gone;
  gone.device = "/dev/ttyUSB0";
  monitor->log().DeviceChanged(ComPort::Com1, gone);
  AddAuxRows(1);
  monitor->Refresh();
  // The expected lists are row numbers of exactly this table, so they mean nothing if the count
  // differs.
  ASSERT_EQ(monitor->model().rowCount(), 8);
  monitor->filter().Set(GetParam().settings);
  std::vector<int> rows;
  // Each row of the filter is turned back into its row in the table, which makes the result
  // comparable with the numbers listed above.
  for (int row = 0; row < monitor->filter().rowCount(); ++row)
    rows.push_back(monitor->filter().mapToSource(monitor->filter().index(row, 0)).row());
  EXPECT_EQ(rows, GetParam().rows);
}

// Settings combine with "and": address 1 leaves 0 to 3, incoming leaves 1, 3 and 5, so both
// together leave 1 and 3. Problems takes in the lost device as well as the missing reply. The text
// search reads the cells as shown, so "fe 04 fb 39" finds the queries' bytes, while the confirm
// frames have 36 in that place.
INSTANTIATE_TEST_SUITE_P(
    Settings, LineMonitorFilter,
    ::testing::Values(FilterCase{"Nothing", {}, {0, 1, 2, 3, 4, 5, 6, 7}},
                      FilterCase{"Address", {.address = 2}, {4, 5}},
                      FilterCase{"Command", {.command = 57}, {0, 1, 2, 3}},
                      FilterCase{"Problems", {.verdict = VerdictChoice::Problems}, {1, 6}},
                      FilterCase{"Accepted", {.verdict = VerdictChoice::Accepted}, {3, 5}},
                      FilterCase{"Unanswered", {.verdict = VerdictChoice::Unanswered}, {1}},
                      FilterCase{"Out", {.direction = DirectionChoice::Out}, {0, 2, 4}},
                      FilterCase{"Device", {.direction = DirectionChoice::Device}, {6}},
                      FilterCase{"Aux", {.direction = DirectionChoice::Aux}, {7}},
                      FilterCase{"TextInAnyCase", {.text = "CONFIRM"}, {4, 5}},
                      FilterCase{"TextInTheBytes", {.text = "fe 04 fb 39"}, {0, 2}},
                      FilterCase{
                          "Together", {.address = 1, .direction = DirectionChoice::In}, {1, 3}}),
    [](const auto& row) { return std::string(row.param.name); });

// Records into a log with a fixed wall clock, so that dates and times in saved files can be
// compared as text.
class SaveAs : public LineMonitorTest {
 protected:
  SaveAs() {
    qputenv("TZ", "UTC");
    // Makes the C library read TZ again. Nothing here sets the zone back, so it stays UTC for
    // later tests in the same process.
    tzset();
    // The link now reports to fixed_log and no longer to the form's own log, and `monitor` is
    // turned to the window that shows fixed_log.
    form.link().set_tap(&fixed_log);
    monitor = &own_monitor;
  }
  // fixed_log is destroyed before the base fixture's form, so the link must be given back the
  // form's log or it would be left with a dangling pointer.
  ~SaveAs() override { form.link().set_tap(&form.line_log()); }

  QString ReadBack(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
  }
  QTemporaryDir dir;
  // Declared before own_monitor, which refers to it until it is destroyed.
  LineLog fixed_log{time, LineLog::kDefaultCapacity, FixedEpochUs};
  LineMonitorWindow own_monitor{fixed_log};
};

TEST_F(SaveAs, WritesTheColumnNamesThenExactlyTheRowsShownOneALine) {
  form.ui.SOR->click();
  terminal.faults().no_answer.Times(1);
  form.ui.SOR->click();
  // From column 0, so the time of day and the milliseconds are compared too.
  const std::vector<std::string> shown = Shown(0);
  const QString path = dir.filePath("line.txt");
  ASSERT_TRUE(monitor->SaveRows(path));
  const QStringList lines = ReadBack(path).split('\n');
  // Two heading lines, the rows, and the empty piece that split() leaves after the last newline.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(shown.size()) + 3);
  EXPECT_EQ(lines[0],
            "# volmar50 line monitor, recorded from 2027-01-02 03:04:05.678 local time "
            "(UTC+00:00)");
  EXPECT_EQ(lines[1],
            "date\ttime\ttime_ms\tdirection\taddress\tcommand\tattempt\tbytes\tverdict\t"
            "records");
  EXPECT_EQ(lines.back(), "");
  for (size_t i = 0; i < shown.size(); ++i) {
    // Skips the two heading lines. The file has the date as an extra first column; from the second
    // on, its fields are the cells of the table.
    const QString saved = lines[static_cast<qsizetype>(i) + 2];
    EXPECT_EQ(saved.section('\t', 0, 0), "2027-01-02");
    EXPECT_EQ(saved.section('\t', 1).replace('\t', " | ").toStdString(), shown[i]);
  }
  // The reply came 50 ms after the first row, and 05.678 + 0.050 gives 05.728.
  EXPECT_EQ(lines[3], "2027-01-02\t03:04:05.728\t50.0\tin\t1\t57 query\t1\t" +
                          QString::fromStdString(kReplyBytes) +
                          "\taccepted: Tamam\tkey group 0, data text \"SAYIM 0042\"");
  EXPECT_EQ(monitor->save_result->text(), "6 rows saved to " + path);
}

TEST_F(SaveAs, AfterTheBoundTheFileHoldsTheRowsShownOnly) {
  AddAuxRows(20'010);
  const QString path = dir.filePath("bound.txt");
  // No refresh comes before this, so saving has to bring the table up to date itself. Rows 0 to 9
  // are gone by then, and the file starts with number 10, "0A 00".
  ASSERT_TRUE(monitor->SaveRows(path));
  const QStringList lines = ReadBack(path).split('\n');
  EXPECT_EQ(lines.size(), 20'003);
  EXPECT_EQ(lines[2].section('\t', 2), "0.0\taux out\t\t\t\t0A 00\t\t");
}

TEST_F(SaveAs, TheOperatorChoosesTheFileInTheDialog) {
  form.ui.SOR->click();
  const QString path = dir.filePath("chosen.txt");
  monitor->save_as->click();
  ASSERT_TRUE(monitor->save_dialog->isVisible());
  EXPECT_FALSE(QFile::exists(path));
  monitor->save_dialog->selectFile(path);
  // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
  // virtual, so the file dialog's own version still runs.
  static_cast<QDialog*>(monitor->save_dialog)->accept();
  // Two heading lines and the two rows of one exchange.
  EXPECT_EQ(ReadBack(path).count('\n'), 4);
}

TEST_F(SaveAs, APcapngFileIsACaptureOfTheRowsShownForWireshark) {
  form.ui.SOR->click();
  // A device row is no traffic: the capture leaves it out.
  ConnectionState gone;
  gone.connection = Connection::Gone;
  gone.device = "/dev/ttyUSB0";
  monitor->log().DeviceChanged(ComPort::Com1, gone);
  terminal.faults().no_answer.Times(1);
  form.ui.SOR->click();
  const QString path = dir.filePath("line.pcapng");
  ASSERT_TRUE(monitor->SaveRows(path));
  // The count is of the rows shown, with the device row among them: 2 + 1 + 4 = 7, although the
  // capture holds only six packets.
  EXPECT_EQ(monitor->save_result->text(), "7 rows saved to " + path);
  const TsharkRead read = Tshark(
      path.toStdString(),
      {"volmar.kind", "volmar.attempt", "volmar.verdict", "volmar.record", "frame.time_relative"});
  // Stops here if tshark failed, since the loop below indexes the packets.
  ASSERT_EQ(read.exit_code, 0) << read.errors;
  ASSERT_EQ(read.packets.size(), 6u);
  // In the order kind, attempt, verdict, record, time. Kind 0 is a sent frame, which has no
  // verdict, and kind 1 a reply; verdict 0 is accepted and 1 no reply. An empty time is not
  // checked, but the other empty cells must really be empty.
  const std::vector<std::vector<std::string>> expected = {
      {"0", "1", "", "", "0.000000000"},
      {"1", "1", "0", "key group 0, data text \"SAYIM 0042\"", "0.050000000"},
      {"0", "1", "", "", ""},
      {"1", "1", "1", "", ""},
      {"0", "2", "", "", ""},
      {"1", "2", "0", "key group 0, data text \"SAYIM 0042\"", ""},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const PacketFields& p = read.packets[i];
    // A packet can hold a field several times or not at all; this takes the first value, or an
    // empty string when there is none.
    auto first = [&p](const char* field) {
      return p.at(field).empty() ? std::string() : p.at(field).front();
    };
    EXPECT_EQ(first("volmar.kind"), expected[i][0]);
    EXPECT_EQ(first("volmar.attempt"), expected[i][1]);
    EXPECT_EQ(first("volmar.verdict"), expected[i][2]);
    EXPECT_EQ(first("volmar.record"), expected[i][3]);
    if (!expected[i][4].empty()) {
      EXPECT_EQ(first("frame.time_relative"), expected[i][4]);
    }
  }
}

TEST_F(SaveAs, TheDialogOffersACaptureAndGivesItsSuffix) {
  form.ui.SOR->click();
  monitor->save_as->click();
  ASSERT_TRUE(monitor->save_dialog->isVisible());
  // In the user's documents, with a name of the date and time.
  EXPECT_EQ(monitor->save_dialog->directory().absolutePath(),
            QDir(DocumentsFolder()).absolutePath());
  // A name such as "line-2027-01-02-0304". value(0) gives an empty string for an empty list, so a
  // missing proposal fails the check and does not crash.
  EXPECT_TRUE(monitor->save_dialog->selectedFiles().value(0).contains(
      QRegularExpression("/line-\\d{4}-\\d\\d-\\d\\d-\\d{4}")))
      << monitor->save_dialog->selectedFiles().value(0).toStdString();
  EXPECT_EQ(monitor->save_dialog->nameFilters(),
            QStringList({"Text (*.txt)", "pcapng capture for Wireshark (*.pcapng)"}));
  monitor->save_dialog->selectNameFilter("pcapng capture for Wireshark (*.pcapng)");
  // Qt sends filterSelected when the user picks a filter, not when selectNameFilter is called, so
  // the test sends it to have the suffix changed.
  emit monitor->save_dialog->filterSelected("pcapng capture for Wireshark (*.pcapng)");
  EXPECT_EQ(monitor->save_dialog->defaultSuffix(), "pcapng");
  // Given without a suffix, so that the dialog adds the default one.
  monitor->save_dialog->selectFile(dir.filePath("chosen"));
  static_cast<QDialog*>(monitor->save_dialog)->accept();
  EXPECT_TRUE(QFile::exists(dir.filePath("chosen.pcapng")));
  EXPECT_FALSE(QFile::exists(dir.filePath("chosen.txt")));
}

TEST_F(SaveAs, AFileThatCannotBeWrittenSaysWhy) {
  // The folder "missing" is never made, so the file cannot be created. The system's reason is not
  // compared, only the words before it.
  const QString path = dir.filePath("missing/line.txt");
  EXPECT_FALSE(monitor->SaveRows(path));
  EXPECT_TRUE(monitor->save_result->text().startsWith("Not saved to " + path + ": "))
      << monitor->save_result->text().toStdString();
  EXPECT_FALSE(QFile::exists(path));
}

// The parts of a reply and the words expected in the records cell.
struct WordsCase {
  const char* name;
  ReplyParts reply;
  const char* words;
};

class RecordsInWords : public ::testing::TestWithParam<WordsCase> {};

// Builds the row by hand from a reply frame, so the wording is tested without a line, a terminal
// or a window.
TEST_P(RecordsInWords, AnAcceptedReplyReadsAsItsMotorByteAndRecords) {
  const Bytes reply = ReplyFrame(GetParam().reply);
  LineRow row;
  row.kind = LineRowKind::Reply;
  row.bytes = reply;
  LineRowText text;
  EXPECT_EQ(text.Cell(row, LineColumn::Records).toStdString(), GetParam().words);
}

// Numbers are stored low byte first: 34 12 is 0x1234 = 4660, D2 04 is 1234, and four FF bytes are
// the signed -1. In texts a control character is written as an escape, "\x0D" for the carriage
// return, and closing zeros are left out. A tag that is known but not worded is passed over and
// reading goes on, while an unknown one, 0x7F, ends it, as its length cannot be told; the inputs
// record after it is not shown.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordsInWords,
    ::testing::Values(
        WordsCase{"None", {}, ""}, WordsCase{"Motor", {.status = 1, .motor = 7}, "motor 7"},
        WordsCase{"Numbers",
                  {.records = Bytes{1, 0x34, 0x12, 5, 0xFF, 0xFF, 0xFF, 0xFF, 6,  16, 0, 0,  0,
                                    9, 0xD2, 4,    0, 0,    10,   0xA5, 13,   99, 11, 1, 200}},
                  "word 1 = 4660; counter 0 = -1; counter 1 = 16; encoder = 1234; inputs = 165; "
                  "record 13 passed over; key group 1, key 200"},
        WordsCase{"Texts",
                  {.motor = 3,
                   .records = Concat({{12, 2},
                                      Text("A\rB"),
                                      {0, 14, 3},
                                      Text("x"),
                                      {0, 16},
                                      Text("NV"),
                                      {0, 0, 0, 0, 0, 0}})},
                  "motor 3; key group 2, data text \"A\\x0DB\"; extended data \"Veritipi=3 / x\"; "
                  "NVRAM \"NV\""},
        WordsCase{"UnknownTagEnds", {.records = Bytes{10, 1, 0x7F, 10, 2}}, "inputs = 1"}),
    [](const auto& row) { return std::string(row.param.name); });

// Until the monitor is opened nothing watches the line.
TEST(LineMonitorOpening, CtrlLOpensTheMonitorOnce) {
  // Built by hand and not from LineMonitorTest, whose constructor opens the monitor.
  VirtualClock time;
  sim::SimulatedLine line;
  sim::InMemoryPorts ports{time, line};
  ScriptedDialogs dialogs;
  TForm1 form{time, ports, dialogs};
  form.show();
  form.activateWindow();
  // A shortcut only fires in the active window, so the key press must wait for this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(form.line_monitor(), nullptr);
  QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
  LineMonitorWindow* monitor = form.line_monitor();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isVisible());
  EXPECT_EQ(monitor->windowTitle(), "Line monitor");
  monitor->close();
  QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
  // Closing only hides the window. The same object is shown again, so pointers to it stay good and
  // the second key press makes no second monitor.
  EXPECT_EQ(form.line_monitor(), monitor);
  EXPECT_TRUE(monitor->isVisible());
}

}  // namespace
}  // namespace volmar::testing
