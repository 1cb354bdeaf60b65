// The line's ring, which the window keeps from "Kosulla" on: what it costs an
// exchange with the line monitor closed (against a simulated terminal in a
// process of its own, behind a pseudo-terminal), the memory it holds at its
// default size when full of the largest rows, and how fast the monitor's
// filter answers over 100,000 rows. Prints one table.
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/terminal_process.h"
#include "console/line_monitor/line_filter.h"
#include "console/line_monitor/line_monitor_model.h"
#include "link/clock.h"
#include "link/link.h"
#include "link/monitor/line_log.h"
#include "link/port/posix_port.h"
#include "link/protocol/frame_codec.h"
#include "link/protocol/requests.h"

namespace {

using Seconds = std::chrono::duration<double>;

double WallNow() {
  return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process's resident memory now, from /proc/self/statm.
double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Row {
  std::string what;
  double measured;
  double target;
  std::string detail;
};
std::vector<Row> rows;

void Report() {
  std::printf("\n%-56s %10s %10s\n", "figure", "measured", "target");
  bool all = true;
  for (const Row& row : rows) {
    const bool ok = row.measured <= row.target;
    all = all && ok;
    std::printf("%-56s %10.4f <= %-7.3g %-4s %s\n", row.what.c_str(), row.measured, row.target,
                ok ? "ok" : "MISS", row.detail.c_str());
  }
  std::printf("\n%s\n",
              all ? "every figure within its target" : "some figures missed their target");
}

// Exchanges with and without the ring as the link's tap, in alternating
// rounds so that a drift of the machine hits both alike; the median keeps a
// moment when another program had the processor from counting.
void MeasureRingCost(const std::string& main_path, uint32_t baud, uint16_t reply_wait) {
  volmar::SystemClock clock;
  volmar::PosixPortProvider ports({{"com1:", main_path}}, clock);
  volmar::Link link(clock, ports);
  if (!link.SetupMainPort(volmar::ComPort::Com1, baud).ok()) {
    std::fprintf(stderr, "cannot set up %s\n", main_path.c_str());
    std::exit(1);
  }
  volmar::LineLog ring(clock, volmar::LineLog::kDefaultCapacity);
  const auto poll = [&] {
    link.TransactWithReplyWait(volmar::PutPoll(link.RequestBuffer), 1, reply_wait);
  };
  for (int i = 0; i < 5; ++i) poll();
  const double bound =
      reply_wait / 1000.0 + double(5 + 1 + 2) * double(volmar::ByteTimeUs(baud)) / 1e6;
  std::vector<double> without;
  std::vector<double> with;
  for (int round = 0; round < 8; ++round) {
    for (const bool recorded : {false, true}) {
      link.set_tap(recorded ? &ring : nullptr);
      for (int i = 0; i < 25; ++i) {
        const double start = WallNow();
        poll();
        (recorded ? with : without).push_back((WallNow() - start) / bound);
      }
    }
  }
  link.set_tap(nullptr);
  char detail[160];
  std::snprintf(detail, sizeof detail, "median exchange ratio %.4f recorded, %.4f not; %zu rows",
                Median(with), Median(without), ring.size());
  rows.push_back({"ring, monitor closed: exchange time change % at " + std::to_string(baud) +
                      " (ReplyWait " + std::to_string(reply_wait) + ")",
                  std::abs(Median(with) / Median(without) - 1) * 100, 1.0, detail});
}

// The ring at its default size, every row at its largest: all it can hold.
void MeasureRingMemory() {
  volmar::VirtualClock clock;
  const double before = ResidentMegabytes();
  auto ring = std::make_unique<volmar::LineLog>(clock, volmar::LineLog::kDefaultCapacity);
  const std::vector<uint8_t> largest(volmar::LineLog::kMaxRowBytes, 0x55);
  for (size_t i = 0; i < 2 * volmar::LineLog::kDefaultCapacity; ++i) ring->AuxRead(largest);
  const double full = ResidentMegabytes() - before;
  char detail[160];
  std::snprintf(detail, sizeof detail, "%zu rows of up to %zu bytes", ring->capacity(),
                volmar::LineLog::kMaxRowBytes);
  rows.push_back({"ring at its default size, full (MB resident)", full, 20.0, detail});
}

// 100,000 rows as a busy line makes them: polls answered with a record,
// every tenth unanswered, every hundredth reply with a bad CRC.
void FillLikeALine(volmar::LineLog& log, volmar::VirtualClock& clock) {
  auto request = std::make_unique<volmar::RequestBufferArea>();
  volmar::FrameAreaBuffer frame{};
  (*request)[0] = 57;
  (*request)[1] = 2;
  (*request)[2] = 4;
  (*request)[3] = 0;
  const size_t frame_length = volmar::BuildFrame(*request, 4, 1, frame);
  std::vector<uint8_t> reply = {0xAA, 0x01, 0xFE, 0x80, 0x7F, 0x0D, 0xF2, 0x0C, 0x00, 0x53, 0x41,
                                0x59, 0x49, 0x4D, 0x20, 0x30, 0x30, 0x34, 0x32, 0x00, 0x9F, 0x5F};
  std::vector<uint8_t> bad_crc = reply;
  bad_crc.back() ^= 1;
  for (int i = 0; i < 50'000; ++i) {
    log.FrameWritten({frame.data(), frame_length}, 1);
    clock.AdvanceUs(25'000);
    if (i % 10 == 9) {
      log.ReplyRead({}, 1, volmar::ReplyVerdict::NoReply);
    } else if (i % 100 == 42) {
      log.ReplyRead(bad_crc, 1, volmar::ReplyVerdict::BadCrc);
    } else {
      log.ReplyRead(reply, 1, volmar::ReplyVerdict::Accepted);
    }
    clock.AdvanceUs(5'000);
  }
}

void MeasureFilter() {
  constexpr size_t kRows = 100'000;
  volmar::VirtualClock clock;
  volmar::LineLog log(clock, kRows + 1'000);
  FillLikeALine(log, clock);
  volmar::LineMonitorModel model(log, kRows);
  model.Refresh();
  volmar::LineFilter filter(model);
  struct Case {
    const char* name;
    volmar::LineFilterSettings settings;
  };
  const std::vector<Case> cases = {
      {"address 2 (none)", {.address = 2}},
      {"problems", {.verdict = volmar::VerdictChoice::Problems}},
      {"replies (in)", {.direction = volmar::DirectionChoice::In}},
      {"text \"bad crc\"", {.text = QStringLiteral("bad crc")}},
      {"text \"SAYIM\", in the records", {.text = QStringLiteral("SAYIM")}},
  };
  for (const Case& c : cases) {
    std::vector<double> times;
    int shown = 0;
    for (int round = 0; round < 5; ++round) {
      filter.Set({});
      const double start = WallNow();
      filter.Set(c.settings);
      shown = filter.rowCount();
      times.push_back((WallNow() - start) * 1000);
    }
    char detail[160];
    std::snprintf(detail, sizeof detail, "%d of %d rows pass", shown, model.rowCount());
    rows.push_back({std::string("filter over 100,000 rows, ") + c.name + " (ms)", Median(times),
                    100.0, detail});
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts: the terminal runs in a process of its own.
  TerminalProcess terminals;
  if (!terminals.ok()) {
    std::fprintf(stderr, "cannot start the simulated terminal\n");
    return 1;
  }
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  MeasureRingMemory();
  MeasureRingCost(terminals.MainPath(), 9600, 100);
  MeasureRingCost(terminals.MainPath(), 115200, 25);
  MeasureFilter();
  Report();
  return 0;
}
