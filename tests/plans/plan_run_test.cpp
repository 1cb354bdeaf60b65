// Plans run against the simulated terminal on virtual time: the requests on
// the wire, each measurement with its value and limit, the attempts, the
// stop policy and the unit's verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/protocol/status_text.h"
#include "plans/pinned_files.h"
#include "plans/plan_file.h"
#include "plans/plan_json.h"
#include "plans/plan_run.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/nvram_check.h"
#include "tests/plans/plan_texts.h"
#include "tests/support/file_contents.h"
#include "tests/support/procedure_fixture.h"
#include "tests/support/row_name.h"

namespace volmar::plans {
namespace {

using testing::Bytes;

// Request codes, each the first byte of a payload on the wire. The tests compare whole payloads or
// pick them out by this byte.
constexpr uint8_t kOutputs = 51;
constexpr uint8_t kCounterPresets = 60;
constexpr uint8_t kPoll = 70;
constexpr uint8_t kVersionQuery = 99;
constexpr uint8_t kNvram = 108;
constexpr uint8_t kMemoryBlockWrite = 17;

constexpr const char* kHead = testing::kPlanHead;

// The text function given to each PlanContext here. It returns the bytes unchanged, so expected
// texts can be written just as the terminal holds them.
std::string AsItIs(std::string_view bytes) {
  return std::string(bytes);
}

// What one attempt came to, in a form a test compares whole.
struct Seen {
  std::string step;
  unsigned attempt;
  std::string outcome;
  std::vector<std::string> measurements;  // "name=value limit pass|fail"
  // Compares the members in turn, so one EXPECT_EQ on a vector of these checks the number of
  // attempts, their order and each measurement text.
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Seen.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Seen& s, std::ostream* out) {
  *out << s.step << " #" << s.attempt << " " << s.outcome << " {";
  for (const auto& m : s.measurements) *out << m << "; ";
  *out << "}";
}

// Turns each finished attempt into a Seen while RunPlan is working, so a test can check the order
// of attempts across steps and not just the final PlanRun.
class Recorder final : public PlanObserver {
 public:
  void AttemptEnded(const PlanStep& step, const StepRun& /*run*/,
                    const AttemptResult& attempt) override {
    Seen s{step.name, attempt.index, OutcomeOf(attempt.outcome), {}};
    for (const MeasurementResult& m : attempt.measurements) {
      // Joins name, value, limit and verdict into one text, such as "inputs=1 == 3 fail". A value
      // that was never read leaves nothing after the equals sign, as in "inputs= == 3 fail".
      s.measurements.push_back(m.name + "=" + ValueText(m.value) + " " + m.validator.Describe() +
                               (m.passed ? " pass" : " fail"));
    }
    seen.push_back(std::move(s));
  }
  static std::string OutcomeOf(ProcedureOutcome outcome) { return OutcomeName(outcome); }
  // Grows with each attempt and is not cleared between runs; GoogleTest builds a new fixture, and
  // so a new recorder, for each test.
  std::vector<Seen> seen;
};

class PlanRunTest : public testing::ProcedureFixture {
 protected:
  Plan Read(const std::string& steps) {
    auto read = ReadPlanText(std::string(kHead) + steps, ScratchPath("plan.toml"));
    if (auto* error = std::get_if<PlanError>(&read)) {
      // A function that returns a value cannot use the ASSERT macros, so a refusal is recorded as
      // a failure and an empty plan goes back to the test.
      ADD_FAILURE() << "refused at line " << error->line << " " << error->key << ": "
                    << error->reason;
      return {};
    }
    return std::get<Plan>(std::move(read));
  }

  // Pins the files first and then runs the plan, the order RunPlan depends on for its PinnedFiles.
  // Tests that change a file between the two steps, or expect pinning to fail, call PinFiles
  // themselves.
  PlanRun Run(const Plan& plan) {
    auto pinned = PinFiles(plan);
    if (auto* error = std::get_if<PlanError>(&pinned)) {
      ADD_FAILURE() << "files refused: " << error->reason;
      return {};
    }
    // The pinned files are kept in the fixture, so they outlive this call; a second Run replaces
    // them.
    files = std::get<PinnedFiles>(std::move(pinned));
    const PlanContext context{link, op, random, files, AsItIs, &recorder};
    return RunPlan(plan, context);
  }

  PatternRandom random;
  PinnedFiles files;
  Recorder recorder;
};

// Five steps that together cover the measuring kinds. The link step comes last because it judges
// the exchanges made by the steps before it, and the fault table below refers to the steps by
// name.
const std::string kMeasurements = std::string(testing::kVersionStep) + testing::kFixtureStep +
                                  "[[step]]\n"
                                  "name = \"Counters\"\n"
                                  "kind = \"counters\"\n"
                                  "preset = { encoder = -2, counter0 = 1000, counter1 = 7 }\n"
                                  "counter0 = { equals = 1000 }\n"
                                  "counter1 = { low = 6, high = 8 }\n"
                                  "encoder = { equals = -2, unit = \"steps\" }\n"
                                  "[[step]]\n"
                                  "name = \"NVRAM text\"\n"
                                  "kind = \"nvram\"\n"
                                  "write = \"SERIAL42\"\n"
                                  "nvram = { equals = \"SERIAL42\" }\n"
                                  "[[step]]\n"
                                  "name = \"Line\"\n"
                                  "kind = \"link\"\n"
                                  "attempts_per_exchange = { high = 1.0 }\n"
                                  "unanswered_exchanges = { equals = 0 }\n";

TEST_F(PlanRunTest, MeasurementStepsSendOnlyTheWindowsRequestsAndPass) {
  // The fixture wires the two outputs back to inputs 1 and 2.
  terminal.state().inputs = 3;
  const PlanRun run = Run(Read(kMeasurements));

  // The outputs go as an ASCII digit and its complement: '3' is 0x33, followed by 0xCC. The
  // presets are 32-bit numbers, low byte first, with the encoder in front: -2 is FE FF FF FF, 1000
  // is E8 03 00 00 and 7 is 07 00 00 00, then eight zero bytes. NVRAM is written with 0 and eight
  // characters, then read back with 1. The link step adds no request of its own.
  EXPECT_EQ(Payloads(), (std::vector<Bytes>{
                            {kVersionQuery},
                            {kOutputs, '3', 0xFF - '3'},
                            {kPoll},
                            {kCounterPresets,
                             0xFE,
                             0xFF,
                             0xFF,
                             0xFF,
                             0xE8,
                             0x03,
                             0,
                             0,
                             7,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0},
                            {kPoll},
                            {kNvram, 0, 'S', 'E', 'R', 'I', 'A', 'L', '4', '2'},
                            {kNvram, 1},
                        }));
  // Seven requests were each answered at the first try, so attempts_per_exchange is 7 / 7 = 1,
  // which just meets the inclusive limit of 1.
  EXPECT_EQ(
      recorder.seen,
      (std::vector<Seen>{
          {"Version",
           1,
           "passed",
           {"version=QTN VOLMAR TERMINAL V3.12 2026 matches QTN VOLMAR TERMINAL V3\\.\\d+ "
            "2026 pass"}},
          {"Fixture I/O", 1, "passed", {"inputs=3 == 3 pass"}},
          {"Counters",
           1,
           "passed",
           {"counter0=1000 == 1000 pass", "counter1=7 6 <= x <= 8 pass", "encoder=-2 == -2 pass"}},
          {"NVRAM text", 1, "passed", {"nvram=SERIAL42 == \"SERIAL42\" pass"}},
          {"Line",
           1,
           "passed",
           {"attempts_per_exchange=1 x <= 1 pass", "unanswered_exchanges=0 == 0 pass"}},
      }));
  EXPECT_EQ(run.verdict, ProcedureOutcome::Passed);
  // Seen does not carry the unit, so it is checked here, on the encoder as the third measurement
  // of the third step.
  EXPECT_EQ(run.steps[2].attempts[0].measurements[2].unit, "steps");
  // A run of measuring steps must not put any message before the operator.
  EXPECT_EQ(op.messages, std::vector<std::string>{});
}

// A fault of the terminal or the fixture, and the one measurement it fails.
struct Fault {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; they work through the
  // terminal they are given.
  void (*make)(sim::Terminal& terminal);
  const char* step;
  // The whole text as Recorder builds it, value and limit included.
  std::string failed;
};

const Fault kFaults[] = {
    {"WrongVersion",
     [](sim::Terminal& t) {
       t.state().version = "QTN VOLMAR TERMINAL V2.90 2019";
       // The text has 30 characters and is padded with spaces to 40. The expected value has no
       // trailing spaces, so the padding is gone before the value is matched and reported.
       t.state().version.resize(40, ' ');
     },
     "Version",
     "version=QTN VOLMAR TERMINAL V2.90 2019 matches QTN VOLMAR TERMINAL V3\\.\\d+ 2026 fail"},
    {"StuckInputBit", [](sim::Terminal& t) { t.state().inputs = 1; }, "Fixture I/O",
     "inputs=1 == 3 fail"},
    // The terminal acknowledges the presets and keeps its counters.
    {"CounterReadsBackWrong",
     [](sim::Terminal& t) {
       // Lets the earlier Fixture I/O step pass; otherwise the plan would end there and never
       // reach the counters.
       t.state().inputs = 3;
       t.state().counter0 = 999;
       // Answers the preset request with status 0 without carrying it out. If the presets were
       // applied, counter0 would become 1000 and the 999 would not be seen.
       t.faults().status_overrides.push_back({kCounterPresets, std::nullopt, 0, {}});
       t.faults().status_overrides.back().count.Always();
     },
     "Counters", "counter0=999 == 1000 fail"},
};

// PlanRunTest already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PlanFaults : public PlanRunTest, public ::testing::WithParamInterface<Fault> {};

// The run must end at the step the fault names, so the last recorded attempt belongs to that step
// and holds the expected text among its measurements.
TEST_P(PlanFaults, GiveTheFailingMeasurementWithItsValueAndLimitAndStopThePlan) {
  const Fault& fault = GetParam();
  fault.make(terminal);
  const PlanRun run = Run(Read(kMeasurements));

  EXPECT_EQ(run.verdict, ProcedureOutcome::Failed);
  // Calling back() on an empty vector is undefined, so an empty record has to end the test here.
  ASSERT_FALSE(recorder.seen.empty());
  const Seen& last = recorder.seen.back();
  EXPECT_EQ(last.step, fault.step);
  EXPECT_EQ(last.outcome, "failed");
  EXPECT_NE(std::find(last.measurements.begin(), last.measurements.end(), fault.failed),
            last.measurements.end())
      << ::testing::PrintToString(last);
  // The failed step ends the plan: nothing is sent for the steps after it.
  size_t ran = 0;
  // Counts steps that ran and compares them with recorded attempts. The two agree because no step
  // here is tried twice: with the counter fault three steps run and three attempts are recorded.
  for (const StepRun& step : run.steps) ran += step.ran ? 1 : 0;
  EXPECT_EQ(ran, recorder.seen.size());
  // The result keeps an entry for each step of the plan, including those that did not run.
  EXPECT_EQ(run.steps.size(), 5u);
  // The NVRAM step comes after each of the steps that the table makes fail, so its request must
  // not appear on the wire.
  EXPECT_TRUE(PayloadsOf(kNvram).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PlanFaults, ::testing::ValuesIn(kFaults), testing::RowName<Fault>);

TEST_F(PlanRunTest, AStepIsTriedAgainUpToItsAttemptsAndEachAttemptIsKept) {
  // Three unanswered frames: the first attempt's exchange finds no answer.
  terminal.faults().no_answer.Times(3);
  const PlanRun run =
      Run(Read("[[step]]\n"
               "name = \"Version\"\n"
               "kind = \"version\"\n"
               "attempts = 3\n"
               "version = { matches = 'QTN.*' }\n"
               "[[step]]\n"
               "name = \"Line\"\n"
               "kind = \"link\"\n"
               "attempts_per_exchange = { high = 1.5 }\n"
               "unanswered_exchanges = { equals = 0 }\n"));

  // An attempt without an answer still lists its measurement, with an empty value and marked as
  // failed. The second attempt passes, so the third one allowed is not used. The link step counts
  // the lost exchange too: 4 frames over 2 exchanges give 2, above 1.5.
  EXPECT_EQ(
      recorder.seen,
      (std::vector<Seen>{
          {"Version", 1, "no answer", {"version= matches QTN.* fail"}},
          {"Version", 2, "passed", {"version=QTN VOLMAR TERMINAL V3.12 2026 matches QTN.* pass"}},
          // Two exchanges, four frames, one of them unanswered.
          {"Line",
           1,
           "failed",
           {"attempts_per_exchange=2 x <= 1.5 fail", "unanswered_exchanges=1 == 0 fail"}},
      }));
  EXPECT_EQ(run.steps[0].attempts[0].text, "iletişim hatası");
  // A step takes the outcome of its last attempt, so the failed first try of Version does no harm.
  // The verdict below fails because of the link step.
  EXPECT_EQ(run.steps[0].outcome, ProcedureOutcome::Passed);
  EXPECT_EQ(run.verdict, ProcedureOutcome::Failed);
  // Three frames of the first attempt, one of the second.
  EXPECT_EQ(PayloadsOf(kVersionQuery).size(), 4u);
}

TEST_F(PlanRunTest, AStepThatMayFailLetsThePlanGoOnAndTheVerdictStillFails) {
  // One input bit is set where the plan wants 3, so both attempts fail in the same way.
  terminal.state().inputs = 1;
  const PlanRun run =
      Run(Read("[[step]]\n"
               "name = \"Fixture I/O\"\n"
               "kind = \"inputs\"\n"
               "outputs = 1\n"
               "attempts = 2\n"
               "on_failure = \"continue\"\n"
               "inputs = { equals = 3 }\n"
               "[[step]]\n"
               "name = \"NVRAM\"\n"
               "kind = \"nvram-test\"\n"));

  // The second step runs although the first failed twice, because on_failure is continue. Its plan
  // text gives no limit, yet it reports a measurement: the outcome of the procedure, compared with
  // "passed".
  EXPECT_EQ(recorder.seen, (std::vector<Seen>{
                               {"Fixture I/O", 1, "failed", {"inputs=1 == 3 fail"}},
                               {"Fixture I/O", 2, "failed", {"inputs=1 == 3 fail"}},
                               {"NVRAM", 1, "passed", {"outcome=passed == \"passed\" pass"}},
                           }));
  EXPECT_EQ(run.steps[1].attempts[0].text, "NVRAM Test Tamam!");
  // Going on after a failure does not excuse it; the passing last step leaves the verdict at
  // failed.
  EXPECT_EQ(run.verdict, ProcedureOutcome::Failed);
  // Each attempt sets the outputs anew and does not just read the inputs again: '1' is 0x31,
  // followed by its complement 0xCE.
  EXPECT_EQ(PayloadsOf(kOutputs),
            (std::vector<Bytes>{{kOutputs, '1', 0xFF - '1'}, {kOutputs, '1', 0xFF - '1'}}));
}

TEST_F(PlanRunTest, AStatusOtherThanOkFailsTheMeasurementWithTheStatusText) {
  // Makes the terminal answer the outputs request with status 2, while other requests are handled
  // as usual.
  terminal.faults().status_overrides.push_back({kOutputs, std::nullopt, 2, {}});
  terminal.faults().status_overrides.back().count.Always();
  const PlanRun run =
      Run(Read("[[step]]\n"
               "name = \"Fixture I/O\"\n"
               "kind = \"inputs\"\n"
               "outputs = 3\n"
               "inputs = { equals = 3 }\n"));

  // The attempt counts as failed and not as unanswered, since an answer did come. Its value is
  // empty because the inputs were never read.
  EXPECT_EQ(recorder.seen,
            (std::vector<Seen>{{"Fixture I/O", 1, "failed", {"inputs= == 3 fail"}}}));
  EXPECT_EQ(run.steps[0].attempts[0].text, StatusText(2));
  // No poll after the refused outputs.
  EXPECT_TRUE(PayloadsOf(kPoll).empty());
}

TEST_F(PlanRunTest, AStopEndsThePlanBeforeItsNextStepWithoutARetry) {
  // Says stop from check number 2 onwards, which leaves the first step time to send its query.
  op.stop = [](int check) { return check >= 2; };
  const PlanRun run =
      Run(Read("[[step]]\n"
               "name = \"Version\"\n"
               "kind = \"version\"\n"
               "attempts = 3\n"
               "version = { equals = 'never' }\n"
               "[[step]]\n"
               "name = \"NVRAM\"\n"
               "kind = \"nvram-test\"\n"));

  // The version does not equal 'never', so the first attempt fails with two more allowed. The stop
  // has to win over both the retry and the next step: one attempt, one request on the wire, and a
  // verdict of stopped instead of failed.
  EXPECT_EQ(run.verdict, ProcedureOutcome::Stopped);
  EXPECT_EQ(run.steps[0].attempts.size(), 1u);
  EXPECT_FALSE(run.steps[1].ran);
  EXPECT_EQ(Payloads(), (std::vector<Bytes>{{kVersionQuery}}));
}

TEST_F(PlanRunTest, AProcedureSendsThePinnedBytesEvenIfTheFileChangesAfterwards) {
  const Bytes data = testing::Counting(100);
  const std::string path = MakeFile("labels.prn", data);
  const Plan plan = Read(
      "[[step]]\n"
      "name = \"Labels\"\n"
      "kind = \"eeprom\"\n"
      "file = \"labels.prn\"\n"
      "sha256 = \"" +
      testing::FileSha256(path) +
      "\"\n"
      "at = 0x200\n");
  // Pins and runs in separate calls, since the file has to change between them.
  auto pinned = PinFiles(plan);
  ASSERT_TRUE(std::holds_alternative<PinnedFiles>(pinned));
  files = std::get<PinnedFiles>(std::move(pinned));
  // The new content has the same length, so a procedure that read the file again would show no
  // difference in size, but would write 0xEE bytes to the EEPROM.
  MakeFile("labels.prn", Bytes(100, 0xEE));

  const PlanContext context{link, op, random, files, AsItIs, &recorder};
  const PlanRun run = RunPlan(plan, context);

  EXPECT_EQ(run.verdict, ProcedureOutcome::Passed);
  const auto blocks = PayloadsOf(kMemoryBlockWrite);
  // The 100 bytes go out in two block writes. The fatal check also guards the indexing into the
  // first one.
  ASSERT_EQ(blocks.size(), 2u);
  // The two bytes after the request code are the address, low byte first: 00 02 is 0x200, the `at`
  // of the plan.
  EXPECT_EQ(Bytes(blocks[0].begin() + 1, blocks[0].begin() + 3), (Bytes{0x00, 0x02}));
  // Compares what the terminal stored with the bytes as they were when pinned.
  EXPECT_EQ(std::vector<uint8_t>(terminal.state().eeprom.begin() + 0x200,
                                 terminal.state().eeprom.begin() + 0x200 + 100),
            data);
}

TEST_F(PlanRunTest, AFileWhoseSumDiffersIsRefusedWithBothSums) {
  const std::string path = MakeFile("vt200.qtn", testing::Counting(65536));
  const std::string actual = testing::FileSha256(path);
  // Well formed with its 64 hex digits, so the plan reads without complaint and the mismatch comes
  // to light in PinFiles.
  const std::string pinned_sum(64, 'c');
  const Plan plan = Read(
      "[[step]]\n"
      "name = \"Firmware\"\n"
      "kind = \"program\"\n"
      "file = \"vt200.qtn\"\n"
      "sha256 = \"" +
      pinned_sum + "\"\n");
  const auto pinned = PinFiles(plan);
  ASSERT_TRUE(std::holds_alternative<PlanError>(pinned));
  const PlanError& error = std::get<PlanError>(pinned);
  // The key names the file, but the line is that of sha256: the head ends at 3, the step header is
  // 4, name 5, kind 6, file 7 and sha256 8.
  EXPECT_EQ(error.line, 8u);
  EXPECT_EQ(error.key, "step[1].file");
  EXPECT_STREQ(error.reason, "%1 has the SHA-256 %2; the plan pins %3");
  // The arguments fill the message in order: the path resolved against the plan's folder, the sum
  // found, and the sum pinned.
  EXPECT_EQ(error.args, (std::vector<std::string>{path, actual, pinned_sum}));
}

TEST_F(PlanRunTest, APlanWhoseFilesAreTooLargeInAllIsRefused) {
  // Five steps of 16 MiB each: each file alone may be pinned, not all.
  const std::string path = MakeFile("big.prn", Bytes(kMaxPinnedFileBytes, 0x5A));
  const std::string sum = testing::FileSha256(path);
  std::string steps;
  // The same file is named in each step and counts each time. Four times 16 MiB is 64 MiB and
  // still fits; the fifth brings the total to 80 MiB, so the error must name step[5].
  for (int i = 0; i < 5; ++i) {
    steps += "[[step]]\nname = \"Data\"\nkind = \"rs232\"\nfile = \"big.prn\"\nsha256 = \"" + sum +
             "\"\n";
  }
  const auto pinned = PinFiles(Read(steps));
  ASSERT_TRUE(std::holds_alternative<PlanError>(pinned));
  const PlanError& error = std::get<PlanError>(pinned);
  EXPECT_EQ(error.key, "step[5].file");
  EXPECT_STREQ(error.reason, "the plan's files are larger than %1 bytes in all");
}

TEST_F(PlanRunTest, AMissingPinnedFileIsRefused) {
  // The sum is valid in form, so Read accepts the plan: reading a plan does not look for its
  // files, pinning does.
  const Plan plan = Read(
      "[[step]]\n"
      "name = \"Firmware\"\n"
      "kind = \"program\"\n"
      "file = \"gone.qtn\"\n"
      "sha256 = \"" +
      std::string(64, 'c') + "\"\n");
  const auto pinned = PinFiles(plan);
  ASSERT_TRUE(std::holds_alternative<PlanError>(pinned));
  EXPECT_STREQ(std::get<PlanError>(pinned).reason, "%1 cannot be read: %2");
  // The second argument is the system's own text for a file that does not exist, so this check
  // depends on the platform's wording.
  EXPECT_EQ(std::get<PlanError>(pinned).args,
            (std::vector<std::string>{ScratchPath("gone.qtn"), "No such file or directory"}));
}

}  // namespace
}  // namespace volmar::plans

namespace volmar::plans {
namespace {

TEST_F(PlanRunTest, TheShippedExamplePlanPassesOnTheSimulatedTerminal) {
  terminal.state().inputs = 3;
  // The path comes from a macro that the build must define.
  auto read = ReadPlanFile(VOLMAR_EXAMPLE_PLAN);
  ASSERT_TRUE(std::holds_alternative<Plan>(read));
  const Plan plan = std::get<Plan>(std::move(read));
  const PlanRun run = Run(plan);

  EXPECT_EQ(run.verdict, ProcedureOutcome::Passed);
  // The count is fixed here, so a step added to or taken from the example plan needs this number
  // changed.
  ASSERT_EQ(run.steps.size(), 9u);
  for (const StepRun& step : run.steps) {
    // The result refers to its step by index, which leads back to the plan for the name to print.
    EXPECT_EQ(step.outcome, ProcedureOutcome::Passed) << plan.steps[step.index].name;
  }
  EXPECT_EQ(terminal.state().firmware_crc_ok, true);
  // Expects the firmware step to come first in the example plan.
  EXPECT_EQ(run.steps[0].attempts[0].text, "QTN Programlandı");
}

}  // namespace
}  // namespace volmar::plans

namespace volmar::plans {
namespace {

// The same procedures run by hand on a terminal of their own.
class ByHand : public testing::ProcedureFixture {
 public:
  // Test has a pure virtual body, so an empty one is needed to create this class by hand.
  // GoogleTest does not run SetUp or TearDown for such an object, so the fixture must be ready for
  // use once constructed.
  void TestBody() override {}
  // Programs `image`, then the NVRAM and FLASH tests; the line time they took.
  uint64_t Run(const std::string& image, std::vector<Bytes>& payloads) {
    // Here the procedure gets its image through the operator, where a plan takes it from the
    // pinned files.
    op.files = {image};
    // A generator in its starting state, like the one the plan run begins with. The NVRAM and
    // FLASH tests draw on it in the same order, which lets their payloads be compared byte for
    // byte.
    PatternRandom own_random;
    const uint64_t began_us = clock.NowUs();
    // Each procedure runs only if the one before it passed, as in a plan whose steps stop on
    // failure.
    const bool passed = ProgramFirmware(link, op).outcome == ProcedureOutcome::Passed &&
                        RunNvramTest(link, op, own_random).outcome == ProcedureOutcome::Passed &&
                        RunFlashTest(link, op, own_random).outcome == ProcedureOutcome::Passed;
    // Copied out for the caller, because the object this runs on is a temporary there.
    payloads = Payloads();
    // Zero marks a failure. It cannot pass for a real result, as the plan's run takes line time.
    return passed ? clock.NowUs() - began_us : 0;
  }
};

TEST_F(PlanRunTest, APlanAddsNoLineTimeToTheProceduresItRuns) {
  const std::string image = MakeFile("fw.qtn", testing::Counting(65536));
  // The steps follow the same order as the calls in ByHand::Run; any difference would show up in
  // the payload comparison.
  const Plan plan = Read(
      "[[step]]\nname = \"Firmware\"\nkind = \"program\"\nfile = \"fw.qtn\"\n"
      "sha256 = \"" +
      testing::FileSha256(image) +
      "\"\n"
      "[[step]]\nname = \"NVRAM\"\nkind = \"nvram-test\"\n"
      "[[step]]\nname = \"FLASH\"\nkind = \"flash-test\"\n");
  // Both times come from the virtual clock, so they can be compared exactly. This one starts
  // before the files are pinned, which means pinning may not cost any line time either.
  const uint64_t plan_began_us = clock.NowUs();
  const PlanRun run = Run(plan);
  ASSERT_EQ(run.verdict, ProcedureOutcome::Passed);
  const uint64_t plan_us = clock.NowUs() - plan_began_us;

  std::vector<Bytes> alone_payloads;
  // Uses a second fixture with its own terminal, link and clock, so nothing left over from the
  // plan's run can affect the time or the payloads.
  const uint64_t alone_us = ByHand().Run(image, alone_payloads);

  // Not a microsecond of line time more, and the same requests.
  EXPECT_EQ(plan_us, alone_us);
  // The duration that the run itself reports must match the time measured around it.
  EXPECT_EQ(run.duration_us, alone_us);
  EXPECT_EQ(Payloads(), alone_payloads);
}

}  // namespace
}  // namespace volmar::plans
