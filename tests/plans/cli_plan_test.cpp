// `volmar50-cli plan` against simulated terminals behind pseudo-terminals:
// each attempt printed as it ends, one verdict per unit as the exit code, a
// refused plan or file that sends nothing, and the JUnit XML read back by a
// reader of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "procedures/keypad_check_steps.h"
#include "tests/plans/plan_texts.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/file_contents.h"

namespace volmar::testing {
namespace {

// Runs the command-line program as a child process against two simulated terminals and compares
// its exit code, its output, the bytes that reached the terminals and the records it kept. A test
// typically writes a plan into the scratch folder, sets a terminal's input bits, runs the program
// through Cli and then reads the request log. The input bits decide the fixture step: 3 meets its
// limit and 1 misses it, so they must be set before the run. The exit codes expected are 0 for
// passed, 1 for failed, 2 for stopped and 3 for a refusal that sends nothing.
constexpr uint8_t kBlockWrite = 17;
constexpr uint8_t kDisplayLine = 12;
constexpr uint8_t kKeyRequest = 54;
constexpr uint8_t kRs232Data = 85;
constexpr uint8_t kLoopParameters = 122;
// Sent with a value byte and that byte's complement: '3' is 0x33, so 0xFF - 0x33 = 0xCC follows
// it.
constexpr uint8_t kOutputs = 51;
constexpr uint8_t kPoll = 70;
constexpr uint8_t kVersionQuery = 99;

class CliPlan : public CliFixture {
 protected:
  // The terminals sit at addresses 1 and 2. Runs here without --address are expected to test
  // address 1 alone.
  CliPlan() : CliFixture({1, 2}) {}

  // A plan of the scratch folder: a label file pinned by its sum (or by
  // `pinned_sum`), the version, the fixture's I/O and the link's figures.
  std::string MakePlan(const std::string& pinned_sum = {}) {
    const std::string labels = MakeFile("labels.prn", Bytes{'L', 'O', 'T', '1'});
    // Empty stands for the file's true sum, so the default plan is accepted. A test that wants a
    // mismatch passes a sum of its own.
    const std::string sum = pinned_sum.empty() ? testing::FileSha256(labels) : pinned_sum;
    // The steps come out as Labels, Version, Fixture I/O, Line. Tests index printed lines and
    // recorded steps by this order, and one quotes a line number of this text, so a step or line
    // added here moves them.
    const std::string text = std::string(kPlanHead) +
                             "[[step]]\n"
                             "name = \"Labels\"\n"
                             "kind = \"eeprom\"\n"
                             "file = \"labels.prn\"\n"
                             "sha256 = \"" +
                             sum + "\"\n" + kVersionStep + kFixtureStep +
                             "[[step]]\n"
                             "name = \"Line\"\n"
                             "kind = \"link\"\n"
                             "unanswered_exchanges = { equals = 0 }\n";
    return MakeFile("plan.toml", Bytes(text.begin(), text.end()));
  }

  // The fixture step polls this value during the run, so a call made after Cli has returned cannot
  // affect that run's verdict.
  void Inputs(uint8_t address, uint8_t value) {
    OnLine([=](sim::SimulatedLine& line) { line.terminal(address).state().inputs = value; });
  }
};

TEST_F(CliPlan, PrintsEachAttemptAsItEndsAndExitsWithTheWorstVerdict) {
  Inputs(1, 3);
  Inputs(2, 1);   // a stuck input bit on the second unit
  record = true;  // a unit's label is for its record
  const CliRun run =
      Cli({"--json", "--address", "1-2", "--unit", "VT-{address}", "plan", MakePlan()});
  EXPECT_EQ(run.exit_code, 1) << run.err;

  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 9u) << run.out;
  EXPECT_EQ(lines[2], nlohmann::json::parse(R"({"address":1,"unit":"VT-1","plan":"VT-200 final",
      "revision":"7","step":"Fixture I/O","index":3,"kind":"inputs","attempt":1,"attempts":1,
      "result":"passed","message":"","measurements":[{"name":"inputs","value":3,"unit":"",
      "limit":"== 3","validator":{"equals":3},"ok":true}]})"));
  EXPECT_EQ(lines[3]["measurements"][0]["value"], 0);
  EXPECT_EQ(lines[4], Result(1, "plan", true, "passed", "VT-200 final revision 7: passed"));
  EXPECT_EQ(lines[7]["measurements"][0]["value"], 1);
  EXPECT_EQ(lines[7]["result"], "failed");
  // The failed step ends the plan: the link step never runs on unit 2.
  EXPECT_EQ(lines[8], Result(2, "plan", false, "failed",
                             "VT-200 final revision 7: failed at step 3 Fixture I/O; inputs = 1, "
                             "limit == 3"));

  // The log holds the requests of both units, so unit 2's are picked out by address before they
  // are counted.
  std::vector<Bytes> unit2;
  for (const sim::Request& request : Requests())
    if (request.address == 2) unit2.push_back(request.payload);
  // The record asks the unit's version first, as for every run it keeps.
  ASSERT_EQ(unit2.size(), 5u);
  EXPECT_EQ(unit2[0], Bytes{kVersionQuery});
  // Command, offset 0 in two bytes, then the file's four bytes. What fills the rest of the block
  // is not compared.
  EXPECT_EQ(Bytes(unit2[1].begin(), unit2[1].begin() + 7),
            (Bytes{kBlockWrite, 0, 0, 'L', 'O', 'T', '1'}));
  // The version step's query, then the fixture step's outputs and the poll that reads the inputs.
  // Nothing may follow, as step 4 does not run.
  EXPECT_EQ(std::vector<Bytes>(unit2.begin() + 2, unit2.end()),
            (std::vector<Bytes>{{kVersionQuery}, {kOutputs, '3', 0xFF - '3'}, {kPoll}}));
}

TEST_F(CliPlan, TheUnitsRecordHoldsThePlanAndEveryStepAttemptAndMeasurement) {
  // Failing at step 3 of 4 puts passed, failed and not-run steps into one record.
  Inputs(1, 1);
  record = true;
  const std::string plan = MakePlan();
  ASSERT_EQ(Cli({"--unit", "VT-1", "plan", plan}).exit_code, 1);

  const CliRun listed = Cli({"records", "--json", "--unit", "VT-1"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  const std::vector<nlohmann::json> records = JsonLines(listed.out);
  ASSERT_EQ(records.size(), 1u) << listed.out;
  const nlohmann::json& r = records[0];
  EXPECT_EQ(r["procedure"], "plan");
  EXPECT_EQ(r["outcome"], "failed");
  EXPECT_EQ(r["plan"]["name"], "VT-200 final");
  EXPECT_EQ(r["plan"]["revision"], "7");
  // The record pins the plan file by its hash, so an edited plan that keeps its name and revision
  // can still be told apart.
  EXPECT_EQ(r["plan"]["sha256"], testing::FileSha256(plan));
  const nlohmann::json& steps = r["plan"]["steps"];
  // Four, though three ran: a step that was not reached keeps its entry, with ran false.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0]["step"], "Labels");
  EXPECT_EQ(steps[0]["result"], "passed");
  EXPECT_EQ(steps[2]["result"], "failed");
  EXPECT_EQ(steps[2]["attempts"][0]["measurements"][0],
            nlohmann::json::parse(R"({"name":"inputs","value":1,"unit":"","limit":"== 3",
                                      "validator":{"equals":3},"ok":false})"));
  EXPECT_EQ(steps[3]["ran"], false);
  EXPECT_EQ(steps[3]["result"], "not run");
}

TEST_F(CliPlan, ReportGivesTheVerdictOfTheUnitsLatestPlanRun) {
  record = true;
  const std::string plan = MakePlan();
  Inputs(1, 3);
  ASSERT_EQ(Cli({"--unit", "VT-1", "plan", plan}).exit_code, 0);
  CliRun report = Cli({"report", "VT-1"});
  EXPECT_EQ(report.exit_code, 0) << report.err;
  // No programming and no factory test alone: the plan's verdict holds.
  ASSERT_EQ(Lines(report.out).size(), 1u) << report.out;
  // The opening up to the revision is 49 characters, and the ending with its newline is 9. What
  // lies between is not compared, and both counts must follow any change to these texts.
  EXPECT_EQ(report.out.substr(0, 49), "VT-1: its latest plan run, VT-200 final revision ");
  EXPECT_EQ(report.out.substr(report.out.size() - 9), ": passed\n");

  // The same unit runs again and fails, so the report must move from passed to failed, and its
  // exit code from 0 to 1.
  Inputs(1, 1);
  ASSERT_EQ(Cli({"--unit", "VT-1", "plan", plan}).exit_code, 1);
  report = Cli({"report", "--json", "VT-1"});
  EXPECT_EQ(report.exit_code, 1);
  const nlohmann::json object = nlohmann::json::parse(report.out);
  EXPECT_EQ(object["passed"], false);
  EXPECT_EQ(object["plan"]["name"], "VT-200 final");
  EXPECT_EQ(object["plan"]["revision"], "7");
  EXPECT_EQ(object["plan"]["outcome"], "failed");
}

TEST_F(CliPlan, TextLinesNameEachStepMeasurementAndLimit) {
  Inputs(1, 3);
  const CliRun run = Cli({"plan", MakePlan()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> lines;
  for (const std::string& line : Lines(run.out)) lines.push_back(WithoutTime(line));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1 step 1/4 Labels, attempt 1/1: passed",
                       "    outcome = passed, limit == \"passed\": pass",
                       "1 step 2/4 Version, attempt 1/1: passed",
                       "    version = QTN VOLMAR TERMINAL V3.12 2026, limit matches QTN VOLMAR "
                       "TERMINAL V3\\.\\d+ 2026: pass",
                       "1 step 3/4 Fixture I/O, attempt 1/1: passed",
                       "    inputs = 3, limit == 3: pass",
                       "1 step 4/4 Line, attempt 1/1: passed",
                       "    unanswered_exchanges = 0, limit == 0: pass",
                       "1 plan: passed: VT-200 final revision 7: passed",
                   }));
}

TEST_F(CliPlan, AFileWhoseSumDiffersSendsNothing) {
  // Right length and all hex digits, so the sum is well formed and the mismatch alone causes the
  // refusal.
  const std::string pinned(64, 'c');
  const std::string plan = MakePlan(pinned);
  const CliRun run = Cli({"plan", plan});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.out, "");
  // The 8 counts the lines of kPlanHead too, so it shifts if that text grows. Steps are numbered
  // from one: step[1] is the first.
  EXPECT_EQ(run.err, "volmar50-cli: " + plan + ":8: step[1].file: " + ScratchPath("labels.prn") +
                         " has the SHA-256 " + testing::FileSha256(ScratchPath("labels.prn")) +
                         "; the plan pins " + pinned + "\n");
  EXPECT_EQ(Payloads(), std::vector<Bytes>{});
}

TEST_F(CliPlan, ABadPlanIsRefusedWithItsLineAndKeyAndSendsNothing) {
  // The lone bracket is a valid TOML string but an unclosed group as a pattern, so the file parses
  // and the pattern is what gets refused. It stands on the seventh line, as the message says.
  const std::string text =
      "name = \"P\"\nrevision = \"1\"\nbaud = 57600\n[[step]]\n"
      "name = \"V\"\nkind = \"version\"\nversion = { matches = \"(\" }\n";
  const std::string plan = MakeFile("bad.toml", Bytes(text.begin(), text.end()));
  const CliRun run = Cli({"plan", plan});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err,
            "volmar50-cli: " + plan + ":7: step[1].version.matches: not a pattern: missing ): (\n");
  EXPECT_EQ(Payloads(), std::vector<Bytes>{});
}

TEST_F(CliPlan, AJUnitFileThatCannotBeWrittenSendsNothing) {
  // The plan itself is good; the missing folder is the one obstacle. It must be noticed before the
  // line is used, or a unit would be tested with nowhere to write the result.
  const std::string junit = ScratchPath("no/such/folder/units.xml");
  const CliRun run = Cli({"plan", MakePlan(), "--junit", junit});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, "volmar50-cli: the JUnit file " + junit +
                         " cannot be written: No such file or directory\n");
  EXPECT_EQ(Payloads(), std::vector<Bytes>{});
}

TEST_F(CliPlan, TheJUnitFileReadsBackWithAnIndependentReader) {
  Inputs(1, 3);
  Inputs(2, 1);
  const std::string junit = ScratchPath("units.xml");
  record = true;
  const CliRun run =
      Cli({"--address", "1-2", "--unit", "VT-{address}", "plan", MakePlan(), "--junit", junit});
  EXPECT_EQ(run.exit_code, 1) << run.err;

  // Debian's own Python, which python3-junitparser installs into.
  const std::string reader = ScratchPath("read.py");
  // Prints a line per suite and an indented line per case. A passed case has an empty result list,
  // so its kind and message both print as [].
  const std::string script =
      "import sys\n"
      "from junitparser import JUnitXml, Failure, Skipped\n"
      "for suite in JUnitXml.fromfile(sys.argv[1]):\n"
      "    props = {p.name: p.value for p in suite.properties()}\n"
      "    print(suite.name, suite.tests, suite.failures, suite.errors, suite.skipped,\n"
      "          props['verdict'], props['revision'])\n"
      "    for case in suite:\n"
      "        kind = [type(r).__name__ for r in case.result]\n"
      "        msg = [r.message for r in case.result]\n"
      "        print(' ', case.name, kind, msg)\n";
  MakeFile("read.py", Bytes(script.begin(), script.end()));
  const std::string out = ScratchPath("read.txt");
  // Both output streams go to one file, so a Python error such as a missing module shows up in the
  // failure message below.
  const int status =
      std::system(("/usr/bin/python3 " + reader + " " + junit + " > " + out + " 2>&1").c_str());
  std::ifstream in(out);
  std::stringstream read;
  read << in.rdbuf();
  ASSERT_EQ(status, 0) << read.str();
  // The numbers are tests, failures, errors and skipped. For VT-2 that is 4 1 0 1: the step that
  // did not run counts among the four and as skipped, not as an error.
  EXPECT_EQ(read.str(),
            "VT-1 4 0 0 0 passed 7\n"
            "  Labels [] []\n"
            "  Version [] []\n"
            "  Fixture I/O [] []\n"
            "  Line [] []\n"
            "VT-2 4 1 0 1 failed 7\n"
            "  Labels [] []\n"
            "  Version [] []\n"
            "  Fixture I/O ['Failure'] ['inputs = 1 (== 3): fail']\n"
            "  Line ['Skipped'] ['not run: an earlier step ended the plan']\n");
}

// Ctrl+C halfway through a step that may be tried three times: the block in
// flight is finished, the step is not tried again, the next step never
// runs, and the unit is reported and recorded stopped.
TEST_F(CliPlan, CtrlCEndsThePlanAfterTheBlockInFlightWithoutARetry) {
  const std::string data = MakeFile("labels.prn", Bytes(32 * 64, 0x5A));  // 32 blocks
  // Three attempts are allowed so that a stopped step handled like a failed one would show up as a
  // second attempt.
  const std::string text = std::string(kPlanHead) +
                           "[[step]]\n"
                           "name = \"Labels\"\n"
                           "kind = \"eeprom\"\n"
                           "attempts = 3\n"
                           "file = \"labels.prn\"\n"
                           "sha256 = \"" +
                           testing::FileSha256(data) + "\"\n" + kVersionStep;
  const std::string plan = MakeFile("plan.toml", Bytes(text.begin(), text.end()));
  record = true;
  bool sent = false;
  const CliRun run =
      Cli({"--json", "--unit", "VT-1", "plan", plan}, [&sent](pid_t pid, const CliRun& so_far) {
        // The text so far still holds its 50% on later calls, so without the flag the signal would
        // be sent again.
        if (!sent && so_far.err.find("plan: 50%") != std::string::npos) {
          kill(pid, SIGINT);
          sent = true;
        }
      });
  // If the run ended before the signal went out, the checks below would say nothing about
  // stopping.
  ASSERT_TRUE(sent) << run.err;
  EXPECT_EQ(run.exit_code, 2) << run.err;

  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0]["step"], "Labels");
  EXPECT_EQ(lines[0]["attempt"], 1);
  EXPECT_EQ(lines[0]["result"], "stopped");
  EXPECT_EQ(lines[1], Result(1, "plan", false, "stopped",
                             "Stopped by Ctrl+C: the plan ended after the exchange in flight."));

  // The record's version query, then whole blocks from the first on, each
  // once: no second attempt begins again at 0, and no version query follows.
  const std::vector<Bytes> sent_payloads = Payloads();
  ASSERT_GE(sent_payloads.size(), 2u);
  EXPECT_EQ(sent_payloads[0], Bytes{kVersionQuery});
  const size_t blocks = sent_payloads.size() - 1;
  // The signal went out at 50%, so 16 of the 32 blocks had been sent by then. Fewer than 32 shows
  // that the step was cut short.
  EXPECT_GE(blocks, 16u);
  EXPECT_LT(blocks, 32u);
  for (size_t i = 0; i < blocks; ++i) {
    const Bytes& block = sent_payloads[i + 1];
    // One command byte, two offset bytes and 64 bytes of data.
    ASSERT_EQ(block.size(), 67u) << i;
    EXPECT_EQ(block[0], kBlockWrite) << i;
    // The offset travels low byte first, and the shift binds tighter than the or. For i = 5 the
    // offset is 320, sent as 64 and 1: 64 | 1 << 8 = 320.
    EXPECT_EQ(block[1] | block[2] << 8, static_cast<int>(i * 64)) << i;
  }

  const CliRun listed = Cli({"records", "--json", "--unit", "VT-1"});
  const std::vector<nlohmann::json> records = JsonLines(listed.out);
  ASSERT_EQ(records.size(), 1u) << listed.out;
  EXPECT_EQ(records[0]["outcome"], "stopped");
  const nlohmann::json& steps = records[0]["plan"]["steps"];
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]["result"], "stopped");
  EXPECT_EQ(steps[0]["attempts"].size(), 1u);
  EXPECT_EQ(steps[0]["attempts"][0]["result"], "stopped");
  EXPECT_EQ(steps[1]["ran"], false);
  EXPECT_EQ(steps[1]["result"], "not run");
}

// The operator's keypad test and the loop test through the PC's second port
// inside a plan: the very requests of the two procedures, in the plan's
// order, and each step judged by its outcome.
TEST_F(CliPlan, AKeypadTestAndALoopTestRunInsideAPlanWithTheAuxiliaryPort) {
  const std::string text = std::string(kPlanHead) +
                           "[[step]]\nname = \"Keys\"\nkind = \"keypad-test\"\n"
                           "[[step]]\nname = \"Loop\"\nkind = \"loop-test\"\n";
  const std::string plan = MakeFile("plan.toml", Bytes(text.begin(), text.end()));
  OnLine([](sim::SimulatedLine& line) {
    // The keys are pressed before the run starts, in the order of the steps, so the requests for
    // them are answered with nobody at the terminal.
    for (const KeypadTestStep& step : KeypadTestSteps) line.terminal(1).PressKey(step.expected_key);
  });
  const CliRun run = Cli({"--json", "plan", plan, "--aux", server->AuxPath()});
  EXPECT_EQ(run.exit_code, 0) << run.err;

  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0]["step"], "Keys");
  EXPECT_EQ(lines[0]["result"], "passed");
  EXPECT_EQ(lines[0]["message"], "VOLMAR TEST İŞLEMİ BİTTİ");
  EXPECT_EQ(lines[1]["step"], "Loop");
  EXPECT_EQ(lines[1]["result"], "passed");
  EXPECT_EQ(lines[1]["message"], "QTNRS232 Okuma Tamam!");
  EXPECT_EQ(lines[2], Result(1, "plan", true, "passed", "VT-200 final revision 7: passed"));

  std::vector<Bytes> expected;
  const auto display = [](std::string_view line) {
    Bytes request = {kDisplayLine, 1};
    request.insert(request.end(), line.begin(), line.end());
    return request;
  };
  // A keypad step is three requests: show the prompt, ask for a key, poll for it. This run keeps
  // no record, so no version query opens the list.
  for (const KeypadTestStep& step : KeypadTestSteps) {
    expected.push_back(display(step.prompt));
    expected.push_back({kKeyRequest, 0, 4, 0});
    expected.push_back({kPoll});
  }
  expected.push_back(display(kKeypadTestDoneLine));
  expected.push_back({kLoopParameters, 0, 170, 0, 0, 0});
  // Eight requests of 32 data bytes. Pass 1 carries 5, 9 and so on up to 129; pass 8 carries 12 up
  // to 136, so the values fit in a byte.
  for (int pass = 1; pass <= 8; ++pass) {
    Bytes request = {kRs232Data};
    for (int a = 1; a <= 32; ++a) request.push_back(static_cast<uint8_t>(4 * a + pass));
    expected.push_back(request);
  }
  Bytes written;
  // From '0', 48, to 'z', 122, there are 75 characters. That makes 75 polls, and 225 bytes on the
  // auxiliary side, as carriage return and line feed follow the character.
  for (int c = '0'; c <= 'z'; ++c) {
    expected.push_back({kPoll});
    written.insert(written.end(), {static_cast<uint8_t>(c), 13, 10});
  }
  EXPECT_EQ(Payloads(), expected);
  EXPECT_EQ(OnLine([](sim::SimulatedLine& line) { return line.terminal(1).state().aux_received; }),
            written);
}

TEST_F(CliPlan, APlanWithALoopTestWithoutTheAuxiliaryPortSendsNothing) {
  const std::string text =
      std::string(kPlanHead) + "[[step]]\nname = \"Loop\"\nkind = \"loop-test\"\n";
  const std::string plan = MakeFile("plan.toml", Bytes(text.begin(), text.end()));
  // Without --aux the plan is turned down as a whole, before its first request, and does not start
  // only to fail at the loop step.
  const CliRun run = Cli({"plan", plan});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, "volmar50-cli: the plan " + plan +
                         " has a loop test: name the port wired to the terminal's RS232 port "
                         "with --aux\n");
  EXPECT_EQ(Payloads(), std::vector<Bytes>{});
}

}  // namespace
}  // namespace volmar::testing
