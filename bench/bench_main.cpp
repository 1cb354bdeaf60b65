// Measures the console over pseudo-terminals, side by side in one run:
// exchange time against its reply wait and line time, firmware programming
// and EEPROM download against their lower bounds, the processor used while
// monitoring and the peak memory. Prints one table.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/capture_reader.h"
#include "bench/terminal_process.h"
#include "console/event_loop_clock.h"
#include "console/line_monitor/line_monitor_window.h"
#include "console/operator_dialogs.h"
#include "console/tform1.h"
#include "link/clock.h"
#include "link/link.h"
#include "link/port/posix_port.h"
#include "link/protocol/command_codes.h"
#include "link/protocol/crc16.h"
#include "link/protocol/frame_codec.h"
#include "link/protocol/requests.h"
#include "link/tap/line_tap_server.h"
#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/operator.h"

// MeasureCapturedWatch passes this to posix_spawn, so the child also gets the XDG_RUNTIME_DIR that
// was set just before.
extern char** environ;

namespace {

using volmar::EventLoopClock;
using volmar::OperatorDialogs;
using volmar::TForm1;
using Seconds = std::chrono::duration<double>;

// Seconds on the steady clock, which setting the system time cannot move. Only the difference of
// two calls means anything.
double WallNow() {
  return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time of this whole process, all its threads together. The simulated terminals
// run in a process of their own, so their work is not in it.
double CpuNow() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double PeakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a reading
  // covers everything that ran before it.
  return double(usage.ru_maxrss) / 1024.0;
}

// Line time in seconds of the frame that carries request bytes `payload`.
double FrameLineTime(const std::vector<uint8_t>& payload, uint32_t baud) {
  // Both buffers are kept between calls, so this must stay on one thread. The copy below has no
  // bounds check: the payload has to fit the request area.
  static auto request = std::make_unique<volmar::RequestBufferArea>();
  static volmar::FrameAreaBuffer frame;
  std::copy(payload.begin(), payload.end(), request->begin());
  // The frame is really built, so that all BuildFrame adds to the payload counts towards the line
  // time. The length is narrowed to a byte, which allows payloads up to 255; the longest here is
  // 67, three bytes of command and address and 64 of data.
  const size_t length =
      volmar::BuildFrame(*request, static_cast<uint8_t>(payload.size()), 1, frame);
  return double(length) * double(volmar::ByteTimeUs(baud)) / 1e6;
}

// One line of the table. `at_most` says which side of the target is good: at or below it when
// true, at or above it when false.
struct Row {
  std::string what;
  double measured;
  double target;
  bool at_most = true;
  std::string detail;
};

// Filled by the Measure functions in the order they run, and printed once by Report at the end.
std::vector<Row> rows;

void Report() {
  std::printf("\n%-52s %10s %10s  %s\n", "figure", "measured", "target", "");
  bool all = true;
  for (const Row& row : rows) {
    // The target itself passes, in both directions. The unrounded value is compared, so 1.05001
    // against 1.05 prints as 1.0500 and still reads MISS.
    const bool ok = row.at_most ? row.measured <= row.target : row.measured >= row.target;
    all = all && ok;
    std::printf("%-52s %10.4f %9s%.3g  %-4s %s\n", row.what.c_str(), row.measured,
                row.at_most ? "<= " : ">= ", row.target, ok ? "ok" : "MISS", row.detail.c_str());
  }
  std::printf("\n%s\n",
              all ? "every figure within its target" : "some figures missed their target");
}

// An operator that answers the file dialog with one path and shows nothing.
class BenchOperator final : public volmar::Operator {
 public:
  explicit BenchOperator(std::string path) : path_(std::move(path)) {}
  // The same 1 that FrameLineTime gives BuildFrame, so the bounds are worked out for the frames
  // the procedures send.
  uint8_t Address() override { return 1; }
  uint16_t EepromAddress() override { return 0; }
  void ShowMessage(std::string_view) override {}
  // Gives the same path whichever dialog asks. The Measure functions call it once more after the
  // run to learn which file to remove.
  std::string ChooseFile(volmar::FileDialog) override { return path_; }
  void SetProgress(int) override {}
  void ShowNvramText(const volmar::ByteText<16>&) override {}
  void WaitingForKey(bool) override {}
  // A run is never cut short from this side, so its time is that of the procedure alone.
  bool AbandonRequested() override { return false; }

 private:
  std::string path_;
};

// Lets a window run unattended: a message returns at once instead of waiting for someone to close
// it, and the file dialog answers with an empty name.
class SilentDialogs final : public OperatorDialogs {
 public:
  void Message(const QString&) override {}
  QString OpenFile(volmar::FileDialog) override { return {}; }
};

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // The process id keeps two benchmarks running at once from writing over each other's files. The
  // caller removes the file.
  const std::string path = "/tmp/volmar50-bench-" + std::to_string(::getpid()) + "-" + name;
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before its path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Pseudo-random bytes that depend on size and seed alone, so each run sends the same data and has
// the same line time to compare with.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  std::generate(bytes.begin(), bytes.end(), [&seed] {
    // The arithmetic wraps at 32 bits and the byte is taken from bits 16 to 23. Seed 7 becomes
    // 3429651764, which shifted by 16 is 52332, so the first byte is 108.
    return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  });
  return bytes;
}

// A link on the simulated terminal's pseudo-terminal, set up as "Kosulla" would.
struct LinkOnLine {
  LinkOnLine(const std::string& main_path, uint32_t baud)
      : ports({{"com1:", main_path}}, clock), link(clock, ports) {
    // Without a line there is nothing to measure, so the whole benchmark ends here and no table is
    // printed.
    if (!link.SetupMainPort(volmar::ComPort::Com1, baud).ok()) {
      std::fprintf(stderr, "cannot set up %s\n", main_path.c_str());
      std::exit(1);
    }
    link.UseBaudReplyWait();
  }
  // Members are built in this order and destroyed in reverse: the ports are made with the clock,
  // and the link with both. Reordering them would hand the link objects that are not yet built.
  volmar::SystemClock clock;
  volmar::PosixPortProvider ports;
  volmar::Link link;
};

// 64-byte blocks of `data` from `first` on, as command `command` carries
// them: the line time of their frames at `baud`.
double BlocksLineTime(uint8_t command, const std::vector<uint8_t>& data, uint32_t first,
                      uint32_t last, uint32_t baud) {
  double seconds = 0;
  // Both ends are included: 96 to 960 is 865 blocks, 0 to 511 is 512. The data must reach (last +
  // 1) * 64 bytes, as nothing checks it.
  for (uint32_t n = first; n <= last; ++n) {
    // The address travels low byte first in two bytes, so `n` may go up to 1023. Block 100 starts
    // at 6400, which is 0x1900, and is sent as 0x00, 0x19.
    const uint32_t address = n * 64;
    std::vector<uint8_t> block{command, static_cast<uint8_t>(address & 0xFF),
                               static_cast<uint8_t>(address >> 8)};
    block.insert(block.end(), data.begin() + address, data.begin() + address + 64);
    seconds += FrameLineTime(block, baud);
  }
  return seconds;
}

void MeasureCrc() {
  std::vector<uint8_t> area = Pattern(55296, 7);
  const int rounds = 200;
  // Being volatile, it keeps the compiler from dropping the Crc16 calls, whose results are
  // otherwise unused.
  volatile uint16_t sink = 0;
  const double start = WallNow();
  for (int i = 0; i < rounds; ++i)
    sink = static_cast<uint16_t>(sink ^ volmar::Crc16(area.data(), area.size()));
  const double ms = (WallNow() - start) / rounds * 1000;
  rows.push_back({"Crc16 over 55,296 bytes (ms)", ms, 1.0, true, ""});
}

void MeasureExchanges(const std::string& main_path, uint32_t baud, uint16_t reply_wait) {
  LinkOnLine on_line(main_path, baud);
  volmar::Link& link = on_line.link;
  auto poll = [&] {
    link.TransactWithReplyWait(volmar::PutPoll(link.RequestBuffer), 1, reply_wait);
  };
  // Five exchanges before the clock starts, so that what only the first ones cost stays out of the
  // average.
  for (int i = 0; i < 5; ++i) poll();
  const int count = 60;
  // Exchanges that got no reply: started ones less accepted replies.
  auto failures = [&link] {
    // With 10 started, TPS at 9 and HPS at 1, 8 replies were accepted and the result is 2.
    const volmar::LinkCounters& c = link.LinkCounters;
    return c.PS - (c.TPS - c.HPS);
  };
  // Read after the warm-up, so that an exchange failing there is not charged to the timed ones.
  const int32_t failed_before = failures();
  const double wall = WallNow();
  const double cpu = CpuNow();
  for (int i = 0; i < count; ++i) poll();
  const double per = (WallNow() - wall) / count;
  // Processor seconds per wall second over the same exchanges; a loop that spins while it waits
  // would bring this near 1.
  const double cpu_share = (CpuNow() - cpu) / (WallNow() - wall);
  const int32_t failed = failures() - failed_before;
  const double line = FrameLineTime({volmar::command::kPoll}, baud);
  // The reply wait is in milliseconds, the line time in seconds. If the line took 8 ms and the
  // wait 100 ms, the bound would be 0.108 s, and an exchange of 0.110 s would give a ratio of
  // about 1.019.
  const double bound = reply_wait / 1000.0 + line;
  char detail[160];
  std::snprintf(detail, sizeof detail,
                "%.2f ms per exchange (%.3f of the reply wait alone), %.3f CPU s/s, %d failed",
                per * 1000, per * 1000 / reply_wait, cpu_share, failed);
  rows.push_back({"exchange / (ReplyWait " + std::to_string(reply_wait) + " + line time) at " +
                      std::to_string(baud),
                  per / bound, 1.05, true, detail});
}

void MeasureFirmware(const std::string& main_path) {
  LinkOnLine on_line(main_path, 115200);
  volmar::Link& link = on_line.link;
  const std::vector<uint8_t> image = Pattern(65536, 3);
  // The file is written before the clock starts, so only the procedure is timed.
  BenchOperator op(WriteFile("image.qtn", image));

  // The CRC in block 960 changes its line time by a byte at most: left out.
  const double bound =
      5.0 + 865 * 0.025 + BlocksLineTime(volmar::command::kFirmwareBlock, image, 96, 960, 115200);
  const double start = WallNow();
  const volmar::ProcedureResult programmed = volmar::ProgramFirmware(link, op);
  const double took = WallNow() - start;
  std::remove(op.ChooseFile(volmar::FileDialog::Firmware).c_str());
  char detail[160];
  // The bound without its line time: 5 s and 865 waits of 25 ms, 26.625 s in all. The 865 are the
  // blocks 96 to 960 and must change together with that range.
  const double waits = 5.0 + 865 * 0.025;
  // The procedure's closing text goes into the row because the time alone does not tell how the
  // run ended.
  std::snprintf(detail, sizeof detail, "%.2f s against %.2f s (%.3f of the waits alone); \"%s\"",
                took, bound, took / waits, programmed.text.c_str());
  rows.push_back(
      {"firmware programming / lower bound at 115200", took / bound, 1.03, true, detail});
}

void MeasureEepromDownload(const std::string& main_path) {
  LinkOnLine on_line(main_path, 115200);
  volmar::Link& link = on_line.link;
  const std::vector<uint8_t> data = Pattern(32768, 5);
  BenchOperator op(WriteFile("data.prn", data));

  // 512 blocks of 64 bytes make up the 32,768. Their waits of 100 ms come to 51.2 s, to which the
  // line time of the frames is added.
  const double bound =
      512 * 0.100 + BlocksLineTime(volmar::command::kMemoryBlockWrite, data, 0, 511, 115200);
  const double start = WallNow();
  volmar::DownloadToEeprom(link, op);
  const double took = WallNow() - start;
  std::remove(op.ChooseFile(volmar::FileDialog::DataFile).c_str());
  char detail[160];
  // The link was made for this figure, so the count is taken as it stands, with no earlier reading
  // to subtract.
  std::snprintf(detail, sizeof detail,
                "%.2f s against %.2f s (%.3f of the waits alone), %d exchanges", took, bound,
                took / (512 * 0.100), link.LinkCounters.PS);
  rows.push_back(
      {"EEPROM download of 32,768 bytes / lower bound", took / bound, 1.03, true, detail});
}

void MeasureMonitoring(const std::string& main_path, int seconds) {
  EventLoopClock clock;
  volmar::PosixPortProvider ports({{"com1:", main_path}}, clock);
  SilentDialogs dialogs;
  // Declared last so that it is destroyed first: it refers to the clock, the ports and the dialogs
  // above.
  TForm1 window(clock, ports, dialogs);
  window.show();
  // The line is set up before the monitoring is switched on, since the monitoring needs a port to
  // poll through.
  window.ui.comini->trigger();
  window.ui.sioqtn->setChecked(true);
  const int32_t before = window.link().LinkCounters.PS;
  const double wall = WallNow();
  const double cpu = CpuNow();
  // The timer is set before the loop starts and ends it from inside. The window's own events run
  // meanwhile, which is the work being measured.
  QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
  QApplication::exec();
  const double cpu_share = (CpuNow() - cpu) / (WallNow() - wall);
  char detail[160];
  std::snprintf(detail, sizeof detail, "%d exchanges in %d s",
                window.link().LinkCounters.PS - before, seconds);
  // The target allows 0.1 s of processor time in a run of 10 s.
  rows.push_back(
      {"CPU seconds per wall second, monitoring with Tara", cpu_share, 0.01, true, detail});
}

// Exchange times through the console's window, whose waits turn its event
// loop, recording the line as after "Kosulla", with the line monitor closed
// or open (then its view refreshes during the waits). Appends each exchange's
// time against its bound to `ratios`.
void WindowExchangeRatios(const std::string& main_path, uint32_t baud, uint16_t reply_wait,
                          bool monitor_open, int count, std::vector<double>& ratios) {
  EventLoopClock clock;
  volmar::PosixPortProvider ports({{"com1:", main_path}}, clock);
  SilentDialogs dialogs;
  TForm1 window(clock, ports, dialogs);
  window.show();
  volmar::Link& link = window.link();
  if (!link.SetupMainPort(volmar::ComPort::Com1, baud).ok()) {
    std::fprintf(stderr, "cannot set up %s\n", main_path.c_str());
    std::exit(1);
  }
  // As "Kosulla" does: the window records the line from then on.
  link.set_tap(&window.line_log());
  if (monitor_open) window.ShowLineMonitor();
  auto poll = [&] {
    // Written again for each poll, so the request does not depend on what the buffer held after
    // the previous exchange.
    link.RequestBuffer[0] = 70;
    link.TransactWithReplyWait(1, 1, reply_wait);
  };
  for (int i = 0; i < 5; ++i) poll();
  const double bound = reply_wait / 1000.0 + FrameLineTime({70}, baud);
  for (int i = 0; i < count; ++i) {
    const double start = WallNow();
    poll();
    // Added to what the caller already has, so several rounds can gather in one vector. The five
    // exchanges above are left out.
    ratios.push_back((WallNow() - start) / bound);
  }
}

// Takes a copy, so sorting leaves the caller's order alone. The values must not be empty. Of an
// even number the upper middle one is taken: of 100, the 51st smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The exchange ratio with the monitor open against the one with it closed.
// Rounds take turns so that a drift of the machine hits both alike, and the
// median keeps a moment when another program had the processor from
// counting against either.
void MeasureMonitorCost(const std::string& main_path, uint32_t baud, uint16_t reply_wait) {
  const int rounds = 4;
  const int count = 25;
  std::vector<double> closed;
  std::vector<double> open;
  for (int round = 0; round < rounds; ++round) {
    // Each side gathers 4 rounds of 25, so 100 ratios. Every call makes a new window, so nothing
    // of an open monitor carries over into the closed rounds.
    WindowExchangeRatios(main_path, baud, reply_wait, false, count, closed);
    WindowExchangeRatios(main_path, baud, reply_wait, true, count, open);
  }
  const double closed_ratio = Median(closed);
  const double open_ratio = Median(open);
  char detail[160];
  std::snprintf(detail, sizeof detail,
                "median exchange ratio %.4f with the monitor open, %.4f closed", open_ratio,
                closed_ratio);
  // The size of the change, whichever way it goes: ratios of 1.02 open and 1.01 closed give 0.99
  // %, and a faster exchange with the monitor open counts just the same.
  rows.push_back({"line monitor open: exchange ratio change % at " + std::to_string(baud) +
                      " (ReplyWait " + std::to_string(reply_wait) + ")",
                  std::abs(open_ratio / closed_ratio - 1) * 100, 1.0, true, detail});
}

// A window set up by "Kosulla" at `baud`, serving its line in `folder`.
struct ServingWindow {
  // The baud rate comes as a function because its action belongs to the window, which does not
  // exist until this constructor has built it.
  ServingWindow(const std::string& main_path, const std::string& folder, QAction* (*baud)(TForm1&))
      : ports({{"com1:", main_path}}, clock), window(clock, ports, dialogs) {
    std::string error;
    auto server = volmar::tap::LineTapServer::Start(clock, folder, "window-bench",
                                                    "volmar50 benchmark", &error);
    if (!server) {
      std::fprintf(stderr, "cannot serve the line: %s\n", error.c_str());
      std::exit(1);
    }
    // Has to be read before the next line, which moves the server into the window and leaves this
    // pointer empty.
    socket = server->path();
    window.ServeLine(std::move(server));
    window.show();
    // The rate is chosen before "Kosulla" is triggered, because that is what sets the line up with
    // it.
    baud(window)->trigger();
    window.ui.comini->trigger();
  }
  // The window is declared after the clock, ports and dialogs it is built with, so it is also
  // destroyed before them.
  EventLoopClock clock;
  volmar::PosixPortProvider ports;
  SilentDialogs dialogs;
  TForm1 window;
  std::string socket;
};

QAction* Baud9600(TForm1& window) {
  return window.ui.br0;
}

std::string ScratchFolder() {
  std::string folder = "/tmp/volmar50-bench-XXXXXX";
  // mkdtemp writes the name it chose over the six X's, inside the string itself, so `folder` then
  // holds the real path.
  if (::mkdtemp(folder.data()) == nullptr) std::exit(1);
  return folder;
}

// Exchange times through a window serving its line at 9600 baud, with a
// reader capturing it and with none, in alternating rounds.
void MeasureCaptureCost(const std::string& main_path) {
  const std::string folder = ScratchFolder();
  const int rounds = 4;
  const int count = 25;
  std::vector<double> alone;
  std::vector<double> captured;
  // Even rounds run alone and odd ones captured, four of each, so a drift of the machine reaches
  // both alike.
  for (int round = 0; round < 2 * rounds; ++round) {
    // A new window for each round, gone at its end. The reader is declared after it and so is
    // closed first.
    ServingWindow serving(main_path, folder, Baud9600);
    volmar::Link& link = serving.window.link();
    // Taken from the link after its setup, so the exchanges and the bound below use the wait that
    // goes with the line.
    const uint16_t reply_wait = link.ReplyWait;
    std::unique_ptr<CaptureReader> reader;
    if (round % 2 == 1) {
      reader = std::make_unique<CaptureReader>(serving.socket);
      if (!reader->ok()) {
        std::fprintf(stderr, "cannot capture: %s\n", reader->error().c_str());
        std::exit(1);
      }
    }
    auto poll = [&] {
      link.RequestBuffer[0] = 70;
      link.TransactWithReplyWait(1, 1, reply_wait);
    };
    for (int i = 0; i < 5; ++i) poll();
    const double bound = reply_wait / 1000.0 + FrameLineTime({70}, 9600);
    for (int i = 0; i < count; ++i) {
      const double start = WallNow();
      poll();
      (reader ? captured : alone).push_back((WallNow() - start) / bound);
    }
  }
  ::rmdir(folder.c_str());
  const double alone_ratio = Median(alone);
  const double captured_ratio = Median(captured);
  char detail[160];
  std::snprintf(detail, sizeof detail,
                "median exchange ratio %.4f with a capture attached, %.4f without", captured_ratio,
                alone_ratio);
  rows.push_back({"capture attached: exchange ratio change % at 9600",
                  std::abs(captured_ratio / alone_ratio - 1) * 100, 1.0, true, detail});
}

// A 10-second capture of a window monitoring with "Tara" at 9600 baud: the
// polls the reader got, against those the window sent.
void MeasureCapturedMonitoring(const std::string& main_path) {
  const std::string folder = ScratchFolder();
  ServingWindow serving(main_path, folder, Baud9600);
  // Connected before the monitoring starts, so that the first poll is captured too.
  CaptureReader reader(serving.socket);
  if (!reader.ok()) {
    std::fprintf(stderr, "cannot capture: %s\n", reader.error().c_str());
    std::exit(1);
  }
  const volmar::LineLog& log = serving.window.line_log();
  // Rows from here on belong to the measured period; those already in the log from the setup are
  // not counted.
  const uint64_t first = log.end();
  serving.window.ui.sioqtn->setChecked(true);
  QTimer::singleShot(10'000, qApp, &QCoreApplication::quit);
  QApplication::exec();
  // Switched off before the end of the log is read, so that no further polls are started while the
  // two counts are taken.
  serving.window.ui.sioqtn->setChecked(false);
  const uint64_t end = log.end();
  // Joins the reading thread; only then may Polls and Lost look at the stream.
  reader.Stop();
  int sent = 0;
  for (uint64_t row = first; row < end; ++row) {
    const auto taken = log.Row(row);
    // A row the log cannot give back is skipped. The condition adds 1 for a request with command
    // 70, the same test CaptureReader::Polls makes on its side.
    sent += taken && taken->kind == volmar::LineRowKind::Request && taken->command == 70;
  }
  ::rmdir(folder.c_str());
  char detail[160];
  std::snprintf(detail, sizeof detail, "%d polls sent, %d captured, %llu packets lost", sent,
                reader.Polls(), static_cast<unsigned long long>(reader.Lost()));
  // The only direction that is good here is up: at least as many captured as sent. With none sent
  // the ratio is set to 0, which misses the target and avoids a division by zero.
  rows.push_back({"window monitoring at 9600: polls captured / sent in 10 s",
                  sent == 0 ? 0.0 : static_cast<double>(reader.Polls()) / sent, 1.0, false,
                  detail});
}

// A 10-second capture of `volmar50-cli watch` at 9600 baud, the line's
// monitoring cycle every 400 ms: the polls the reader got.
void MeasureCapturedWatch(const std::string& main_path) {
  const std::string folder = ScratchFolder();
  // The child inherits this and makes its socket below the scratch folder, where the path put
  // together further down expects it. It stays set for the rest of the run.
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  std::vector<std::string> args = {VOLMAR_CLI_PATH, "--no-record", "--port", main_path,
                                   "--baud",        "9600",        "watch"};
  std::vector<char*> argv;
  // These pointers lead into the strings of `args`, which must stay unchanged until the child has
  // started.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both outputs of the child are discarded, so that they do not mix with the table.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t cli = 0;
  // posix_spawn returns the error number itself, with 0 for success.
  if (posix_spawn(&cli, VOLMAR_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", VOLMAR_CLI_PATH);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  const std::string socket = folder + "/volmar50/cli-" + std::to_string(cli) + ".sock";
  // Waits up to 500 times 10 ms, so 5 s, for the socket to appear. If it never does, the reader
  // below fails to connect and reports it.
  for (int i = 0; i < 500 && ::access(socket.c_str(), F_OK) != 0; ++i) ::usleep(10'000);
  // Its line is set up and served a moment after the socket is made.
  ::usleep(300'000);
  int polls = 0;
  uint64_t lost = 0;
  {
    // The block ends the reader's connection before the child is told to stop.
    CaptureReader reader(socket);
    if (!reader.ok()) {
      std::fprintf(stderr, "cannot capture: %s\n", reader.error().c_str());
      std::exit(1);
    }
    ::usleep(10'000'000);
    reader.Stop();
    polls = reader.Polls();
    lost = reader.Lost();
  }
  ::kill(cli, SIGINT);
  ::waitpid(cli, nullptr, 0);
  // The child's socket lies in a subfolder, so the folder is not empty and a plain rmdir would not
  // do.
  std::filesystem::remove_all(folder);
  char detail[160];
  std::snprintf(detail, sizeof detail, "%llu packets lost", static_cast<unsigned long long>(lost));
  // A cycle every 400 ms makes 25 in 10 s; a target of 24 leaves one for where the capture begins
  // and ends.
  rows.push_back({"volmar50-cli watch at 9600: polls in a 10 s capture", static_cast<double>(polls),
                  24, false, detail});
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts: the terminals run in a process of their own.
  TerminalProcess terminals;
  if (!terminals.ok()) {
    std::fprintf(stderr, "cannot start the simulated terminal\n");
    return 1;
  }
  // Must come before QApplication, which picks its platform when it is built. With neither
  // variable set there may be no display, so the windows are drawn off screen.
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::printf("simulated terminal on %s\n", terminals.MainPath().c_str());

  // Named figures only, when named (firmware, eeprom, exchanges, monitoring,
  // monitor, capture, crc): one figure run again and again is steadier on a busy machine.
  auto wanted = [argc, argv](const char* name) {
    // QApplication has by now taken the arguments it knows out of argv, so only figure names are
    // left to count. With none given, every figure is measured.
    if (argc < 2) return true;
    // Whole names are compared, so "monitor" does not also select "monitoring". A name that
    // matches nothing selects nothing.
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], name) == 0) return true;
    return false;
  };
  if (wanted("crc")) MeasureCrc();
  if (wanted("exchanges")) {
    MeasureExchanges(terminals.MainPath(), 9600, 100);
    MeasureExchanges(terminals.MainPath(), 115200, 50);
    MeasureExchanges(terminals.MainPath(), 115200, 25);
  }
  if (wanted("monitoring")) MeasureMonitoring(terminals.MainPath(), 10);
  if (wanted("monitor")) {
    MeasureMonitorCost(terminals.MainPath(), 9600, 100);
    MeasureMonitorCost(terminals.MainPath(), 115200, 50);
    MeasureMonitorCost(terminals.MainPath(), 115200, 25);
  }
  if (wanted("capture")) {
    MeasureCaptureCost(terminals.MainPath());
    MeasureCapturedMonitoring(terminals.MainPath());
    MeasureCapturedWatch(terminals.MainPath());
  }
  if (wanted("firmware")) MeasureFirmware(terminals.MainPath());
  if (wanted("eeprom")) MeasureEepromDownload(terminals.MainPath());
  // Read after all the measurements because it is a peak over them, so it depends on which figures
  // were chosen. Child processes are not part of it.
  rows.push_back({"peak memory of the console (MB)", PeakMegabytes(), 80, true, ""});
  Report();
  return 0;
}
