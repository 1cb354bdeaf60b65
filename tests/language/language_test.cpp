// What the operator reads in the locale's language: the texts the programs
// add in Turkish under a Turkish locale and in English under any other, and
// the window's own Turkish texts the same under both. CTest runs this program
// under LANG=tr_TR.UTF-8 and under LANG=C.UTF-8 and tells it which language
// to expect (VOLMAR_EXPECTED_LANGUAGE).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QString>
#include <cerrno>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "console/line_monitor/line_row_text.h"
#include "console/tform1.h"
#include "demo/terminal_window.h"
#include "link/clock.h"
#include "link/port/posix_port.h"
#include "sim/simulated_line.h"
#include "tests/support/cli_process.h"
#include "tests/support/console_fixture.h"
#include "tests/support/qt_print.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

constexpr const char* kMissingDevice = "/dev/volmar-no-such-port";

bool TurkishExpected() {
  return qEnvironmentVariable("VOLMAR_EXPECTED_LANGUAGE") == QStringLiteral("tr");
}

// The system's own words for an error number, in the locale's language.
QString SystemText(int error) {
  return QString::fromStdString(std::generic_category().message(error));
}

// What the operator reads in one place: %1 stands for the system's words for
// ENOENT where the text holds them.
struct LanguageCase {
  const char* name;
  const char* english;
  const char* turkish;
  std::function<QString()> shown;
};

void PrintTo(const LanguageCase& row, std::ostream* out) {
  *out << row.name;
}

// " Portu Koşullanamadı..." with the details of a device that is not there.
struct MissingDeviceSetUp {
  QString message;
  QString details;
};

MissingDeviceSetUp SetUpMissingDevice() {
  VirtualClock time;
  PosixPortProvider ports({{"com1:", kMissingDevice}, {"com2:", kMissingDevice}}, time);
  ScriptedDialogs dialogs;
  TForm1 form(time, ports, dialogs);
  form.ui.comini->trigger();
  if (dialogs.messages.size() != 1) return {};
  return {dialogs.messages[0], dialogs.details[0]};
}

// A reply row the line monitor shows: an attempt that read nothing.
LineRow NoReplyRow() {
  LineRow row;
  row.kind = LineRowKind::Reply;
  row.address = 1;
  row.command = 70;
  row.attempt = 3;
  row.verdict = ReplyVerdict::NoReply;
  return row;
}

// The demo's fault switches, in order.
QString FaultSwitches() {
  VirtualClock time;
  sim::SimulatedLine line;
  line.AddTerminal(1);
  TerminalWindow window{[&](const LineChange& change) { change(line, time.NowUs()); }};
  return window.no_answer->text() + " | " + window.wrong_crc->text() + " | " +
         window.setup_mode->text();
}

QString CliError() {
  const CliRun run = RunCli({"--port", kMissingDevice, "version"});
  return QString::number(run.exit_code) + " " + QString::fromStdString(run.err);
}

class LanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTest, ReadsInTheLocalesLanguage) {
  const LanguageCase& row = GetParam();
  const QString expected = QString::fromUtf8(TurkishExpected() ? row.turkish : row.english)
                               .replace(QStringLiteral("%1"), SystemText(ENOENT));
  EXPECT_EQ(row.shown(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LanguageTest,
    ::testing::Values(
        LanguageCase{"MissingDeviceMessage", "com1: Portu Koşullanamadı...",
                     "com1: Portu Koşullanamadı...", [] { return SetUpMissingDevice().message; }},
        LanguageCase{"MissingDeviceDetails",
                     "Device: /dev/volmar-no-such-port\nReason: the device does not exist (%1)",
                     "Aygıt: /dev/volmar-no-such-port\nNedeni: aygıt yok (%1)",
                     [] { return SetUpMissingDevice().details; }},
        LanguageCase{"LineMonitorHeader",
                     "time | ms | dir | addr | command | try | bytes | verdict | records",
                     "saat | ms | yön | adres | komut | deneme | baytlar | sonuç | kayıtlar",
                     [] {
                       QStringList names;
                       for (int column = 0; column < kLineColumns; ++column)
                         names << LineRowText::Header(static_cast<LineColumn>(column));
                       return names.join(QStringLiteral(" | "));
                     }},
        LanguageCase{"LineMonitorVerdict", "in | 70 poll | rejected: no reply",
                     "gelen | 70 yoklama | reddedildi: yanıt yok",
                     [] {
                       LineRowText text;
                       const LineRow row = NoReplyRow();
                       return text.Cell(row, LineColumn::Direction) + " | " +
                              text.Cell(row, LineColumn::Command) + " | " +
                              text.Cell(row, LineColumn::Verdict);
                     }},
        // A saved file reads the same whoever saved it.
        LanguageCase{"SavedLineMonitorFile",
                     "date\ttime\ttime_ms\tdirection\taddress\tcommand\tattempt\tbytes\tverdict\t"
                     "records\n"
                     "0.0\tin\t1\t70 poll\t3\t\trejected: no reply\t",
                     "date\ttime\ttime_ms\tdirection\taddress\tcommand\tattempt\tbytes\tverdict\t"
                     "records\n"
                     "0.0\tin\t1\t70 poll\t3\t\trejected: no reply\t",
                     [] {
                       LineRowText text;
                       // From time_ms on: the local date and time are digits in
                       // every language.
                       return LineRowText::SavedHeader() + "\n" +
                              text.Line(NoReplyRow()).section(QLatin1Char('\t'), 2);
                     }},
        LanguageCase{"DemoFaultSwitches", "No answer | Wrong CRC | Setup mode",
                     "Yanıt yok | Hatalı CRC | Setup modu", FaultSwitches},
        LanguageCase{"CliPortError",
                     "3 volmar50-cli: /dev/volmar-no-such-port cannot be opened: missing (%1)\n",
                     "3 volmar50-cli: /dev/volmar-no-such-port açılamıyor: aygıt yok (%1)\n",
                     CliError}),
    RowName<LanguageCase>);

}  // namespace
}  // namespace volmar::testing
