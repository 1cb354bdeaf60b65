// What keeping records costs: the time a record adds to a procedure, the
// query of one unit among a million records through volmar50-cli,
// forwarding 10,000 waiting records to a PostgreSQL server started here, and
// what that server adds to a run and to the window's close when its
// processes are stopped (as a cut network leaves it).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_rows.h"
#include "link/link.h"
#include "procedures/nvram_check.h"
#include "procedures/pattern_random.h"
#include "records/forwarder.h"
#include "records/recorder.h"
#include "sim/in_memory_ports.h"
#include "sim/pty_server.h"
#include "sim/simulated_line.h"
#include "tests/support/postgres_server.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_operator.h"

// Handed to posix_spawn, so that the command-line program inherits the XDG variables that
// MeasureUnitQuery sets.
extern char** environ;

namespace volmar {
namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;
using bench::Row;

// The index is rounded down and stays below the size: 300 values give 300 * 95 / 100 = 285, the
// 286th smallest.
double Percentile95(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() * 95 / 100];
}

// An NVRAM test on virtual time, with or without its record: what is left
// between the two is the record's cost alone.
void MeasureRecordingCost(const testing::ScratchFolder& scratch) {
  // Waits on this clock pass without real time, while the figures are taken from the steady clock,
  // so only the work itself is measured.
  VirtualClock clock;
  sim::SimulatedLine line;
  sim::Terminal& terminal = line.AddTerminal(1);
  terminal.SetLively(false, clock.NowUs());
  sim::InMemoryPorts ports{clock, line};
  Link link{clock, ports, nullptr};
  link.SetupMainPort(ComPort::Com1, 57600);
  link.UseBaudReplyWait();
  testing::ScriptedOperator op;
  PatternRandom random{};
  records::Recorder recorder(
      std::make_unique<records::SqliteStore>(scratch.Path("cost/records.sqlite")),
      records::Station{"bench", "bench", "10.0"});
  const records::RunFacts facts{"U",          1,  "V",  records::procedure::kNvramTest,
                                "/dev/pts/0", "", 57600};
  std::vector<double> bare, recorded;
  // Bare and recorded runs alternate, so that a slower spell of the machine falls on both lists.
  for (int i = 0; i < 300; ++i) {
    auto start = Clock::now();
    RunNvramTest(link, op, random);
    bare.push_back(MsSince(start));
    start = Clock::now();
    // The procedure runs with the operator that the recorder hands in, not with op directly, so
    // that whatever the recorder passes takes effect.
    recorder.Run(facts, link, op, [&](Operator& o) { return RunNvramTest(link, o, random); });
    recorded.push_back(MsSince(start));
  }
  // What one durable commit costs on this disk: a small write and fsync.
  std::vector<double> syncs;
  const std::string probe = scratch.Path("cost/fsync-probe");
  // The probe lies in the same folder as the database, so its fsync meets the same disk.
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A file that did not open skips the loop, and a short write ends it. Either can leave syncs
  // empty, which the detail below checks before taking a median.
  for (int i = 0; fd >= 0 && i < 100; ++i) {
    const auto start = Clock::now();
    if (write(fd, "record", 6) != 6) break;
    fsync(fd);
    syncs.push_back(MsSince(start));
  }
  if (fd >= 0) close(fd);
  // The difference of two medians, not the median of paired differences: 1.4 ms with and 0.3 ms
  // without would give 1.1 ms.
  const double cost = Median(recorded) - Median(bare);
  char detail[200];
  std::snprintf(detail, sizeof detail,
                "median %.3f ms with, %.3f ms without; 95th percentile with %.3f ms; "
                "two synced commits, the disk's fsync alone %.3f ms",
                Median(recorded), Median(bare), Percentile95(recorded),
                syncs.empty() ? 0.0 : Median(syncs));
  Row("a record added to a procedure (ms, median)", cost, "< 2", detail);
  Row("a record added to an exchange (ms)", 0.0, "0",
      "written before the first and after the last request only");
}

double RunCliMs(const std::vector<std::string>& args, std::string* first_line = nullptr) {
  std::vector<std::string> all = {VOLMAR_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/tmp/volmar-bench-cli.out",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/tmp/volmar-bench-cli.err",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const auto start = Clock::now();
  posix_spawn(&pid, VOLMAR_CLI_PATH, &actions, nullptr, argv.data(), environ);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = MsSince(start);
  posix_spawn_file_actions_destroy(&actions);
  if (first_line != nullptr) {
    FILE* out = std::fopen("/tmp/volmar-bench-cli.out", "r");
    char line[512] = {};
    int lines = 0;
    while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) ++lines;
    if (out != nullptr) std::fclose(out);
    *first_line = std::to_string(lines) + " lines";
  }
  return ms;
}

// The standard output of the last RunCliMs.
std::string LastCliOutput() {
  std::ifstream in("/tmp/volmar-bench-cli.out");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The steps' own times ("ms") of a run's JSON lines.
std::vector<double> StepMs(const std::string& json_lines) {
  std::vector<double> ms;
  size_t at = 0;
  for (size_t end = json_lines.find('\n'); end != std::string::npos;
       at = end + 1, end = json_lines.find('\n', at)) {
    ms.push_back(nlohmann::json::parse(json_lines.substr(at, end - at)).value("ms", 0.0));
  }
  return ms;
}

// Ten procedures through volmar50-cli, with the records kept on the station
// alone and with a server whose processes are stopped; and the forwarder's
// end, which the window's close waits for, while its forward waits for
// that server.
void MeasureStoppedServer(const testing::ScratchFolder& scratch) {
  testing::PostgresServer server;
  if (!server.ok()) {
    std::printf("the PostgreSQL server did not start\n");
    return;
  }
  const std::string url = server.Url("stopped");
  sim::PtyServer line({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  line.WithLine([](sim::SimulatedLine& l) {
    for (auto& [address, terminal] : l.terminals()) terminal.SetLively(false, 0);
  });
  setenv("XDG_DATA_HOME", scratch.Path("stopped/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", scratch.Path("stopped/config").c_str(), 1);
  const std::vector<std::string> ten = {"--port",    line.MainPath(), "--json",
                                        "--address", "1-10",          "version"};
  std::vector<std::string> to_server = {"--records", url};
  to_server.insert(to_server.end(), ten.begin(), ten.end());

  server.Signal(SIGSTOP);
  constexpr int kRuns = 7;
  std::vector<double> alone, stopped;
  // Each step's times, by its place in the run; a second set without a
  // server tells the spread of the steps' own times.
  std::vector<std::vector<double>> alone_steps(10), again_steps(10), stopped_steps(10);
  const auto note_steps = [](std::vector<std::vector<double>>& steps) {
    const std::vector<double> ms = StepMs(LastCliOutput());
    for (size_t i = 0; i < ms.size() && i < steps.size(); ++i) steps[i].push_back(ms[i]);
  };
  for (int i = 0; i < kRuns; ++i) {
    alone.push_back(RunCliMs(ten));
    note_steps(alone_steps);
    stopped.push_back(RunCliMs(to_server));
    note_steps(stopped_steps);
    RunCliMs(ten);
    note_steps(again_steps);
  }
  server.Signal(SIGCONT);
  char detail[200];
  std::snprintf(detail, sizeof detail,
                "whole process, median of 7: %.1f ms with the server stopped, %.1f ms without one",
                Median(stopped), Median(alone));
  Row("a stopped server added to a run of ten procedures (ms)", Median(stopped) - Median(alone),
      "< 100", detail);
  // The most a step took longer, each step's time the median of its runs.
  double most_added = 0;
  double spread = 0;
  double slowest_alone = 0;
  double slowest_stopped = 0;
  for (size_t i = 0; i < alone_steps.size(); ++i) {
    if (alone_steps[i].empty() || stopped_steps[i].empty() || again_steps[i].empty()) continue;
    most_added = std::max(most_added, Median(stopped_steps[i]) - Median(alone_steps[i]));
    spread = std::max(spread, std::abs(Median(again_steps[i]) - Median(alone_steps[i])));
    slowest_alone = std::max(slowest_alone, Median(alone_steps[i]));
    slowest_stopped = std::max(slowest_stopped, Median(stopped_steps[i]));
  }
  std::snprintf(detail, sizeof detail,
                "each step's median of %d runs; the slowest step %.0f ms with the server "
                "stopped, %.0f ms without; two sets without a server differ by up to %.0f ms",
                kRuns, slowest_stopped, slowest_alone, spread);
  Row("a stopped server added to a step (ms, most)", most_added, "0", detail);

  // The forwarder's end with its forward waiting for the stopped server.
  records::SqliteStore local(scratch.Path("stopped/forwarder.sqlite"));
  std::vector<double> ends;
  for (int i = 0; i < 5; ++i) {
    auto forwarder = std::make_unique<records::Forwarder>(local.Name(), url);
    forwarder->Flush(std::chrono::seconds(5), std::chrono::seconds(5));
    server.Signal(SIGSTOP);
    local.Put(testing::SampleRecord("U", i));
    forwarder->Poke();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    forwarder.reset();
    ends.push_back(MsSince(start));
    server.Signal(SIGCONT);
  }
  std::snprintf(detail, sizeof detail,
                "slowest of 5, its forward in flight for 200 ms; %zu records left waiting",
                local.CountPending());
  Row("the window's close with the server stopped (ms)",
      *std::max_element(ends.begin(), ends.end()), "< 1000", detail);
}

void MeasureUnitQuery(const testing::ScratchFolder& scratch) {
  // Set before DefaultDatabasePath is asked, so that the store filled here and the program started
  // later settle on the same database.
  setenv("XDG_DATA_HOME", scratch.Path("million").c_str(), 1);
  setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
  const auto fill_start = Clock::now();
  {
    // The inner scope closes the store before the first query starts.
    records::SqliteStore store(records::DefaultDatabasePath());
    std::vector<records::Record> batch;
    for (int i = 0; i < 1'000'000; ++i) {
      // 100,000 units of ten runs each, their runs spread over the day.
      batch.push_back(testing::SampleRecord("U-" + std::to_string(i % 100'000), i / 1000));
      // Batches bound the memory held at once. 1,000,000 is exactly 20 batches of 50,000, so
      // nothing is left over after the loop; a count that does not divide evenly would need one
      // more PutAll.
      if (batch.size() == 50'000) {
        store.PutAll(batch);
        batch.clear();
      }
    }
  }
  const double fill_s = MsSince(fill_start) / 1000;
  std::vector<double> times;
  std::string found;
  for (int i = 0; i < 7; ++i) {
    // Seven different units, so that no query repeats an earlier one.
    times.push_back(RunCliMs({"records", "--unit", "U-" + std::to_string(4242 + i)}, &found));
  }
  // The cost of starting the program with no query, to set beside the median.
  const double empty_ms = RunCliMs({"--help"});
  char detail[200];
  std::snprintf(detail, sizeof detail,
                "whole process, %s (header and 10 records); --help alone %.1f ms; filled in %.0f s",
                found.c_str(), empty_ms, fill_s);
  Row("records --unit X among 1,000,000 records (ms, median)", Median(times), "< 50", detail);
}

void MeasureForwarding(const testing::ScratchFolder& scratch) {
  testing::PostgresServer server;
  // Without a server the figure is left out and the others still run.
  if (!server.ok()) {
    std::printf("the PostgreSQL server did not start\n");
    return;
  }
  records::SqliteStore local(scratch.Path("forward/records.sqlite"));
  std::vector<records::Record> waiting;
  for (int i = 0; i < 10'000; ++i)
    waiting.push_back(testing::SampleRecord("U-" + std::to_string(i), i));
  // Stored before the clock starts, so the figure holds the forwarding and not the filling.
  local.PutAll(waiting);
  records::PostgresStore remote(server.Url("bench"));
  const auto start = Clock::now();
  const records::ForwardResult result = records::ForwardPending(local, remote);
  const double seconds = MsSince(start) / 1000;
  char detail[200];
  // The count is asked of the server itself, a check on the number that ForwardPending reports. An
  // error, if there is one, follows after a semicolon.
  std::snprintf(detail, sizeof detail, "%zu forwarded, %zu waiting, server holds %s%s%s",
                result.forwarded, result.waiting,
                server.Query("bench", "SELECT count(*) FROM records").c_str(),
                result.error.empty() ? "" : "; ", result.error.c_str());
  Row("forwarding 10,000 waiting records (s)", seconds, "< 10", detail);
}

// A record of a unit tried many times (a reference unit tested every
// shift): each write works out the unit's kept yield from all its runs.
void MeasureRunsOfOneUnit(const testing::ScratchFolder& scratch) {
  records::SqliteStore store(scratch.Path("one-unit/records.sqlite"));
  int minute = 0;
  int runs = 0;
  for (const int wanted : {1, 1000, 10000, 100000}) {
    std::vector<records::Record> earlier;
    for (; runs + static_cast<int>(earlier.size()) < wanted - 1; ++minute) {
      earlier.push_back(testing::SampleRecord("REF", minute));
    }
    runs += static_cast<int>(earlier.size());
    if (!earlier.empty()) store.PutAll(earlier);
    std::vector<double> times;
    for (int i = 0; i < 21; ++i, ++minute, ++runs) {
      const records::Record record = testing::SampleRecord("REF", minute);
      const auto start = Clock::now();
      store.Put(record);
      times.push_back(MsSince(start));
    }
    char what[120], detail[120];
    std::snprintf(what, sizeof what, "a record of a unit with %d runs (ms, median)", wanted);
    std::snprintf(detail, sizeof detail,
                  "Put of one finished record, one synced commit; 21 of them");
    Row(what, Median(times), "", detail);
  }
}

}  // namespace
}  // namespace volmar

// With an argument, only the figures it names: cost, forward, stopped, query, unit.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  volmar::testing::ScratchFolder scratch;
  std::printf("\n%-52s %10s %10s  %s\n", "figure", "measured", "target", "");
  if (only.empty() || only == "cost") volmar::MeasureRecordingCost(scratch);
  if (only.empty() || only == "forward") volmar::MeasureForwarding(scratch);
  if (only.empty() || only == "stopped") volmar::MeasureStoppedServer(scratch);
  if (only.empty() || only == "query") volmar::MeasureUnitQuery(scratch);
  if (only.empty() || only == "unit") volmar::MeasureRunsOfOneUnit(scratch);
  return 0;
}
