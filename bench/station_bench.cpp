// What a station of slots costs: 1, 8 and 24 slots, each programming a
// terminal's firmware and testing its memory over pseudo-terminals against
// a simulated terminal of its own (in processes of their own), on real
// time and recorded as the command line records them. The wall time of 8
// and 24 slots against one slot's, the CPU the slots use while they wait
// on their terminals, the peak memory, and the units a station tests an
// hour.
//
// `volmar50-station-bench --serve N` serves N simulated terminals and
// prints their ports, one a line, until stdin closes: for trying
// `volmar50-cli --slot` by hand.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/figure_rows.h"
#include "bench/plan_or_exit.h"
#include "bench/terminal_process.h"
#include "plans/pinned_files.h"
#include "plans/plan_file.h"
#include "station/slot.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace volmar {
namespace {

using bench::Clock;
using bench::MsSince;
using bench::Row;

constexpr size_t kMostSlots = 24;

std::string AsItIs(std::string_view bytes) {
  return std::string(bytes);
}

// Counts the slots' ends.
class EndCount final : public station::SlotObserver {
 public:
  void RunEnded(const station::RunEnd& end) override {
    std::lock_guard lock(mutex_);
    failed_ += end.exit_code != station::ExitCode::kPassed;
  }
  int failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }

 private:
  std::mutex mutex_;
  int failed_ = 0;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct StationRun {
  double wall_ms = 0;
  double cpu_s = 0;
  int failed = 0;
  // The CPU seconds of a second and a half from one second after the start,
  // when every slot waits on its terminal's memory test.
  double waiting_cpu_s = 0;
};

// The memory test's terminal takes three seconds over its 256 bytes.
constexpr auto kWaitFrom = std::chrono::milliseconds(1000);
constexpr auto kWaitLength = std::chrono::milliseconds(1500);

// One unit on each of the first `count` slots at once.
StationRun RunStation(const std::vector<std::unique_ptr<TerminalProcess>>& terminals, size_t count,
                      const plans::Plan& plan, const plans::PinnedFiles& files,
                      const testing::ScratchFolder& scratch, const std::string& tag,
                      bool sample_wait = false) {
  station::SlotWork work;
  work.plan = &plan;
  work.files = &files;
  station::SlotSetup setup;
  setup.host.lock_directory = scratch.Path("");
  setup.terminal_text = AsItIs;
  records::RecorderOptions records;
  records.database_path = scratch.Path("records.sqlite");
  records.local_only = true;
  records.config.station = "bench";
  setup.records = records;
  setup.record_required = true;

  EndCount ends;
  std::vector<std::unique_ptr<station::Slot>> slots;
  for (size_t i = 0; i < count; ++i) {
    const auto index = static_cast<unsigned>(i + 1);
    slots.push_back(std::make_unique<station::Slot>(
        station::SlotEntry{terminals[i]->MainPath(), std::to_string(index), index}, work, setup,
        ends));
  }
  StationRun run;
  const double cpu_before = CpuSeconds();
  const auto start = Clock::now();
  for (size_t i = 0; i < count; ++i) slots[i]->Start(tag + "-" + std::to_string(i + 1));
  if (sample_wait) {
    std::this_thread::sleep_for(kWaitFrom);
    const double from = CpuSeconds();
    std::this_thread::sleep_for(kWaitLength);
    run.waiting_cpu_s = CpuSeconds() - from;
  }
  for (const auto& slot : slots) slot->WaitIdle();
  run.wall_ms = MsSince(start);
  run.cpu_s = CpuSeconds() - cpu_before;
  run.failed = ends.failed();
  return run;
}

void Measure(const std::vector<std::unique_ptr<TerminalProcess>>& terminals) {
  const testing::ScratchFolder scratch;
  std::vector<uint8_t> image(65536);
  uint32_t seed = 3;
  std::generate(image.begin(), image.end(), [&seed] {
    return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  });
  const std::string image_path = scratch.Path("fw.qtn");
  std::ofstream(image_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  const std::string text =
      "name = \"station bench\"\nrevision = \"1\"\nbaud = 115200\n"
      "[[step]]\nname = \"Firmware\"\nkind = \"program\"\nfile = \"fw.qtn\"\nsha256 = \"" +
      testing::FileSha256(image_path) +
      "\"\n"
      "[[step]]\nname = \"Memory\"\nkind = \"flash-test\"\n";
  const plans::Plan plan = ReadOrExit(text, scratch.Path("plan.toml"));
  const plans::PinnedFiles files = PinOrExit(plan);
  // The memory test alone is mostly the terminal's own wait: what the
  // slots cost while they wait.
  const plans::Plan waiting = ReadOrExit(
      "name = \"wait\"\nrevision = \"1\"\nbaud = 115200\n"
      "[[step]]\nname = \"Memory\"\nkind = \"flash-test\"\n",
      scratch.Path("wait.toml"));
  const plans::PinnedFiles no_files = PinOrExit(waiting);

  const StationRun one = RunStation(terminals, 1, plan, files, scratch, "one");
  const StationRun eight = RunStation(terminals, 8, plan, files, scratch, "eight");
  const StationRun all = RunStation(terminals, kMostSlots, plan, files, scratch, "all");
  const StationRun wait =
      RunStation(terminals, kMostSlots, waiting, no_files, scratch, "wait", true);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  char detail[200];
  std::snprintf(detail, sizeof detail, "%.0f ms for 8 units, %.0f ms for one; %d failed",
                eight.wall_ms, one.wall_ms, one.failed + eight.failed);
  Row("8 slots' wall time against one slot's (%)", (eight.wall_ms / one.wall_ms - 1) * 100, "< 3",
      detail);
  std::snprintf(detail, sizeof detail, "%.0f ms for 24 units; %d failed", all.wall_ms, all.failed);
  Row("24 slots' wall time against one slot's (%)", (all.wall_ms / one.wall_ms - 1) * 100, "< 5",
      detail);
  const double wait_s = std::chrono::duration<double>(kWaitLength).count();
  std::snprintf(detail, sizeof detail,
                "24 slots, %.4f s CPU in %.1f s of their memory tests' wait; their whole runs "
                "%.4f, programming and memory %.4f s per slot and second; %d failed",
                wait.waiting_cpu_s, wait_s, wait.cpu_s / (wait.wall_ms / 1000) / kMostSlots,
                all.cpu_s / (all.wall_ms / 1000) / kMostSlots, wait.failed);
  Row("CPU per slot while it waits (s per s)", wait.waiting_cpu_s / wait_s / kMostSlots, "< 0.005",
      detail);
  Row("peak memory with 24 slots (MB)", static_cast<double>(usage.ru_maxrss) / 1024, "< 150",
      "the benchmark's own process, its largest resident set; terminals apart");
  for (const auto& [slots, run] : {std::pair{1, one}, std::pair{8, eight}, std::pair{24, all}}) {
    std::snprintf(detail, sizeof detail, "programming 64 KiB and a memory test at 115200 baud");
    const std::string what =
        "units per hour, " + std::to_string(slots) + " slot" + (slots == 1 ? "" : "s");
    Row(what.c_str(), slots * 3600'000.0 / run.wall_ms, "", detail);
  }
}

}  // namespace
}  // namespace volmar

int main(int argc, char** argv) {
  const bool serve = argc > 2 && std::strcmp(argv[1], "--serve") == 0;
  const size_t count =
      serve ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : volmar::kMostSlots;
  // Before any thread starts: each terminal runs in a process of its own.
  std::vector<std::unique_ptr<TerminalProcess>> terminals;
  for (size_t i = 0; i < count; ++i) {
    terminals.push_back(std::make_unique<TerminalProcess>());
    if (!terminals.back()->ok()) {
      std::fprintf(stderr, "cannot start the simulated terminals\n");
      return 1;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is measured
  if (serve) {
    for (const auto& terminal : terminals) std::printf("%s\n", terminal->MainPath().c_str());
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
  }
  std::printf("\n%-52s %10s %10s  %s\n", "figure", "measured", "target", "");
  volmar::Measure(terminals);
  return 0;
}
