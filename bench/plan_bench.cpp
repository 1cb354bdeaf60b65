// What a test plan costs: the time it adds to the procedures it runs (the
// firmware, memory and loop steps, as a plan and by hand in alternating
// rounds over pseudo-terminals on real time), and what recording a plan's
// steps adds to each step.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench/figure_rows.h"
#include "bench/plan_or_exit.h"
#include "bench/terminal_process.h"
#include "link/clock.h"
#include "link/link.h"
#include "link/port/posix_port.h"
#include "plans/pinned_files.h"
#include "plans/plan_file.h"
#include "plans/plan_json.h"
#include "plans/plan_run.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/nvram_check.h"
#include "procedures/rs232_loop_check.h"
#include "records/recorder.h"
#include "sim/in_memory_ports.h"
#include "sim/simulated_line.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_operator.h"

namespace volmar {
namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;
using bench::Row;

// Passed to every PlanContext in this benchmark. It returns the bytes as they came, so text
// conversion adds nothing to the measured times beyond one copy.
std::string AsItIs(std::string_view bytes) {
  return std::string(bytes);
}

// Answers the firmware dialog with the image, as the plan answers it itself.
class BenchOperator final : public Operator {
 public:
  // Takes the path of the image file, not its bytes.
  explicit BenchOperator(std::string image) : image_(std::move(image)) {}
  uint8_t Address() override { return 1; }
  uint16_t EepromAddress() override { return 0; }
  void ShowMessage(std::string_view) override {}
  // The same path answers whatever dialog asks, so the firmware procedure needs no input while it
  // is timed.
  std::string ChooseFile(FileDialog) override { return image_; }
  void SetProgress(int) override {}
  void ShowNvramText(const ByteText<16>&) override {}
  void WaitingForKey(bool) override {}
  // A round is never abandoned from here; it ends only when its procedures do.
  bool AbandonRequested() override { return false; }

 private:
  std::string image_;
};

// The same procedures as a plan and by hand, in alternating rounds on the
// simulated terminal's pseudo-terminals at 115200 baud: the plan's time
// against the procedures' own, median of each.
void MeasurePlanCost(const TerminalProcess& terminals, const testing::ScratchFolder& scratch,
                     bool firmware, int rounds) {
  SystemClock clock;
  // The two port names lead to the pseudo-terminals of the terminal process, which must already be
  // running because their paths are read here.
  PosixPortProvider ports({{"com1:", terminals.MainPath()}, {"com2:", terminals.AuxPath()}}, clock);
  Link link(clock, ports);
  if (!link.SetupMainPort(ComPort::Com1, 115200).ok() || !link.SetupAuxPort(ComPort::Com1).ok()) {
    std::fprintf(stderr, "cannot set up the simulated terminal's ports\n");
    // Without ports there is nothing to time, so the whole benchmark ends here, before any row is
    // printed for this measurement.
    std::exit(1);
  }
  link.UseBaudReplyWait();

  std::vector<uint8_t> image(65536);
  uint32_t seed = 3;
  // The fixed seed gives the same image on each start. The unsigned arithmetic wraps at 32 bits,
  // and the byte is taken from bits 16 to 23 because the low bits of such a generator repeat in
  // short cycles. The first step gives 3 * 1103515245 + 12345 = 3310558080, shifted to 50515,
  // whose low byte is 83.
  std::generate(image.begin(), image.end(), [&seed] {
    return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  });
  const std::string image_path = scratch.Path("fw.qtn");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its hash is taken below.
  std::ofstream(image_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));

  std::string text = "name = \"bench\"\nrevision = \"1\"\nbaud = 115200\n";
  if (firmware) {
    // The hash is taken from the file just written, so the pin matches it. The file is named
    // without its folder and lies in the same scratch folder as the plan's path.
    text += "[[step]]\nname = \"Firmware\"\nkind = \"program\"\nfile = \"fw.qtn\"\nsha256 = \"" +
            testing::FileSha256(image_path) + "\"\n";
  }
  text +=
      "[[step]]\nname = \"NVRAM\"\nkind = \"nvram-test\"\n"
      "[[step]]\nname = \"FLASH\"\nkind = \"flash-test\"\n"
      "[[step]]\nname = \"Loop\"\nkind = \"loop-test\"\n";
  // Reading the plan and pinning its files happen once, before the rounds, so neither is part of
  // the plan's measured time.
  const plans::Plan plan = ReadOrExit(text, scratch.Path("plan.toml"));
  const plans::PinnedFiles files = PinOrExit(plan);

  BenchOperator op(image_path);
  PatternRandom random{};
  const plans::PlanContext context{link, op, random, files, AsItIs, nullptr};
  std::vector<double> as_plan, by_hand;
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    // The comparison counts as 1 for a verdict other than Passed. The time of a failed round is
    // kept all the same, so read the medians together with the failure count.
    failed += plans::RunPlan(plan, context).verdict != ProcedureOutcome::Passed;
    as_plan.push_back(MsSince(start));
    start = Clock::now();
    // Without firmware the left side is already true and ProgramFirmware is not called, which
    // matches the plan built without that step.
    bool passed = !firmware || ProgramFirmware(link, op).outcome == ProcedureOutcome::Passed;
    // The call stands before "&& passed" so that it runs even after an earlier failure. The other
    // way round, a failure would skip the later tests and shorten the time by hand. These calls
    // must keep the same steps and order as the plan's text.
    passed = RunNvramTest(link, op, random).outcome == ProcedureOutcome::Passed && passed;
    passed = RunFlashTest(link, op, random).outcome == ProcedureOutcome::Passed && passed;
    passed = RunRs232LoopTest(link, op).outcome == ProcedureOutcome::Passed && passed;
    // Both halves add to the same count, so ten rounds can report up to 20 failures.
    failed += !passed;
    by_hand.push_back(MsSince(start));
  }
  // The change is relative to the time by hand: 1010 ms against 1000 ms gives 1 percent, and a
  // plan that happened to run faster gives a negative figure.
  const double change = (Median(as_plan) / Median(by_hand) - 1) * 100;
  char detail[200];
  std::snprintf(detail, sizeof detail,
                "median %.2f ms as a plan, %.2f ms by hand, %d rounds each, %d failed",
                Median(as_plan), Median(by_hand), rounds, failed);
  Row(firmware ? "a plan's change to firmware, memory, loop (%)"
               : "a plan's change to memory and loop tests (%)",
      change, "< 1", detail);
}

// A plan of `steps` version checks on virtual time, with its record and
// without: what is left between the two is the record's, steps included.
double RecordedPlanCostMs(const testing::ScratchFolder& scratch, int steps, int rounds) {
  VirtualClock clock;
  sim::SimulatedLine line;
  line.AddTerminal(1).SetLively(false, clock.NowUs());
  sim::InMemoryPorts ports{clock, line};
  Link link{clock, ports, nullptr};
  link.SetupMainPort(ComPort::Com1, 57600);
  link.UseBaudReplyWait();
  testing::ScriptedOperator op;
  PatternRandom random{};

  std::string text = "name = \"bench\"\nrevision = \"1\"\nbaud = 57600\n";
  // Numbering from 1 gives each step a name of its own.
  for (int i = 0; i < steps; ++i) {
    text += "[[step]]\nname = \"Version " + std::to_string(i + 1) +
            "\"\nkind = \"version\"\nversion = { matches = 'QTN.*' }\n";
  }
  const plans::Plan plan = ReadOrExit(text, scratch.Path("record-plan.toml"));
  const plans::PinnedFiles files = PinOrExit(plan);
  // The step count is part of the file name, so the runs with 1, 10 and 100 steps each fill a
  // database of their own.
  records::Recorder recorder(std::make_unique<records::SqliteStore>(
                                 scratch.Path("records-" + std::to_string(steps) + ".sqlite")),
                             records::Station{"bench", "bench", "10.0"});
  std::string steps_json;
  records::RunFacts facts{"U", 1, "V", records::procedure::kPlan, "/dev/pts/0", "", 57600};
  facts.plan = records::PlanFacts{plan.name, plan.revision, plan.sha256, "[]"};
  // Reads steps_json when it is called, not now while it is still empty. The string is captured by
  // reference and must outlive facts.
  facts.plan_steps = [&steps_json] { return steps_json; };

  std::vector<double> bare, recorded;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    // Built inside the timed part, as in the recorded half, so that its cost cancels out in the
    // difference.
    const plans::PlanContext bare_context{link, op, random, files, AsItIs, nullptr};
    plans::RunPlan(plan, bare_context);
    bare.push_back(MsSince(start));
    start = Clock::now();
    // The context is built inside the procedure because the plan must talk to the operator the
    // recorder hands in, not to op. Turning the steps into JSON happens here too, so it counts as
    // part of the record's cost.
    recorder.Run(facts, link, op, [&](Operator& o) {
      const plans::PlanContext context{link, o, random, files, AsItIs, nullptr};
      const plans::PlanRun run = plans::RunPlan(plan, context);
      steps_json = plans::StepsJson(plan, run).dump();
      return ProcedureResult{run.verdict, {}};
    });
    recorded.push_back(MsSince(start));
  }
  // A difference of two medians: noise can make it slightly negative when the record costs little.
  return Median(recorded) - Median(bare);
}

// Separates the fixed cost of a record from the cost of its steps. With 0.5 ms for one step and
// 2.48 ms for 100, each further step costs 1.98 / 99 = 0.02 ms. The row's own figure is ten / 10,
// which spreads the fixed cost over the ten steps as well.
void MeasureStepRecording(const testing::ScratchFolder& scratch) {
  const double one = RecordedPlanCostMs(scratch, 1, 200);
  const double ten = RecordedPlanCostMs(scratch, 10, 200);
  const double hundred = RecordedPlanCostMs(scratch, 100, 50);
  char detail[200];
  std::snprintf(detail, sizeof detail,
                "the record of a plan of 1, 10, 100 steps: %.3f, %.3f, %.3f ms (two synced "
                "commits); each step beyond the first %.4f ms",
                one, ten, hundred, (hundred - one) / 99);
  Row("recording a plan's step (ms, 10 steps, median)", ten / 10, "< 5", detail);
}

}  // namespace
}  // namespace volmar

int main(int argc, char** argv) {
  // Before any thread starts: the terminal runs in a process of its own.
  TerminalProcess terminals;
  if (!terminals.ok()) {
    std::fprintf(stderr, "cannot start the simulated terminal\n");
    // Nothing has been printed to standard output yet, so a failed start leaves no half-filled
    // table.
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is measured
  const volmar::testing::ScratchFolder scratch;
  // The firmware's rounds take half a minute each: a few, unless told.
  const int firmware_rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("\n%-52s %10s %10s  %s\n", "figure", "measured", "target", "");
  // The short measurement goes first; both use the same terminal process, while the step recording
  // after them uses a simulated line in memory.
  volmar::MeasurePlanCost(terminals, scratch, false, 10);
  volmar::MeasurePlanCost(terminals, scratch, true, firmware_rounds);
  volmar::MeasureStepRecording(scratch);
  return 0;
}
