// Plan files: a good one read whole, and the malformed and hostile ones
// refused with their line, key and reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "plans/plan_file.h"
#include "plans/validator.h"
#include "tests/plans/plan_texts.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_folder.h"

namespace volmar::plans {
namespace {

using testing::ScratchFolder;

constexpr const char* kHead = testing::kPlanHead;

// One text holds six kinds of step, and each check below looks at a value that the reader must
// convert, default or leave alone. The path given to ReadPlanText needs no file behind it, because
// the text is passed in directly.
TEST(PlanFile, ReadsEveryKindOfStepWithItsLimits) {
  // The sum is written in capitals and the first path is relative, so that the checks below can
  // tell a normalised value from a copied one. The pattern stands in single TOML quotes, which
  // keep its backslashes as they are.
  const std::string text =
      std::string(kHead) +
      "[[step]]\n"
      "name = \"Firmware\"\n"
      "kind = \"program\"\n"
      "file = \"fw/vt200.qtn\"\n"
      "sha256 = \"" +
      std::string(64, 'A') +
      "\"\n"
      "[[step]]\n"
      "name = \"Version\"\n"
      "kind = \"version\"\n"
      "attempts = 3\n"
      "on_failure = \"continue\"\n"
      "version = { matches = 'QTN .* V3\\.\\d+ 2026' }\n"
      "[[step]]\n"
      "name = \"Fixture I/O\"\n"
      "kind = \"inputs\"\n"
      "outputs = 3\n"
      "inputs = { equals = 3 }\n"
      "[[step]]\n"
      "name = \"Counters\"\n"
      "kind = \"counters\"\n"
      "preset = { encoder = -5, counter1 = 2147483647 }\n"
      "encoder = { low = -6, high = -4, comparison = \"GTLT\", unit = \"steps\" }\n"
      "[[step]]\n"
      "name = \"Link\"\n"
      "kind = \"link\"\n"
      "attempts_per_exchange = { high = 1.25 }\n"
      "[[step]]\n"
      "name = \"Data\"\n"
      "kind = \"eeprom\"\n"
      "file = \"/abs/labels.prn\"\n"
      "sha256 = \"" +
      std::string(64, '0') +
      "\"\n"
      "at = 0x100\n";
  const auto read = ReadPlanText(text, "/plans/vt200.toml");
  // The message is built when the assertion fails, which is the case in which the variant holds a
  // PlanError. The fatal form matters too, since std::get<Plan> would throw on a refused plan.
  ASSERT_TRUE(std::holds_alternative<Plan>(read)) << std::get<PlanError>(read).key;
  const Plan& plan = std::get<Plan>(read);
  EXPECT_EQ(plan.name, "VT-200 final");
  EXPECT_EQ(plan.revision, "7");
  EXPECT_EQ(plan.baud, 57600u);
  ASSERT_EQ(plan.steps.size(), 6u);

  const PlanStep& firmware = plan.steps[0];
  EXPECT_EQ(firmware.kind, StepKind::Program);
  ASSERT_TRUE(firmware.file);
  // A relative name is joined to the folder of the plan: /plans/vt200.toml and fw/vt200.qtn give
  // /plans/fw/vt200.qtn.
  EXPECT_EQ(firmware.file->path, "/plans/fw/vt200.qtn");
  // The text has 64 capital A's; the reader stores the sum in lower case.
  EXPECT_EQ(firmware.file->sha256, std::string(64, 'a'));
  // This is the line of the sha256 key, not of the file key: three lines of head, then the step
  // header on 4, name on 5, kind on 6, file on 7 and sha256 on 8.
  EXPECT_EQ(firmware.file->line, 8u);
  // The step gives neither attempts nor on_failure, so these are the defaults: one attempt, and a
  // failure stops the plan.
  EXPECT_EQ(firmware.attempts, 1u);
  EXPECT_TRUE(firmware.stop_on_failure);
  // A program step may go without limits, while a version step without one is refused (row
  // NoMeasurement below).
  EXPECT_TRUE(firmware.measurements.empty());

  const PlanStep& version = plan.steps[1];
  EXPECT_EQ(version.attempts, 3u);
  EXPECT_FALSE(version.stop_on_failure);
  ASSERT_EQ(version.measurements.size(), 1u);
  EXPECT_EQ(version.measurements[0].validator.Describe(), "matches QTN .* V3\\.\\d+ 2026");

  // Outputs 3 is the highest value accepted; the row OutputsBeyondTwo has 4 refused.
  EXPECT_EQ(plan.steps[2].outputs, 3);
  EXPECT_EQ(plan.steps[2].measurements[0].validator.Describe(), "== 3");

  const PlanStep& counters = plan.steps[3];
  EXPECT_EQ(counters.presets.encoder, -5);
  // The preset table leaves counter0 out, and a preset that is left out reads as 0.
  EXPECT_EQ(counters.presets.counter0, 0);
  // The largest signed 32-bit value must survive unchanged; one more is refused in the row
  // PresetBeyondInt32.
  EXPECT_EQ(counters.presets.counter1, 2147483647);
  ASSERT_EQ(counters.measurements.size(), 1u);
  EXPECT_EQ(counters.measurements[0].name, "encoder");
  EXPECT_EQ(counters.measurements[0].unit, "steps");
  // GTLT leaves out both ends, so of the whole numbers only -5 meets this limit.
  EXPECT_EQ(counters.measurements[0].validator.Describe(), "-6 < x < -4");

  // With high alone and no comparison named, the bound is inclusive: 1.25 itself passes.
  EXPECT_EQ(plan.steps[4].measurements[0].validator.Describe(), "x <= 1.25");
  // An absolute path is kept and not joined to the plan's folder.
  EXPECT_EQ(plan.steps[5].file->path, "/abs/labels.prn");
  EXPECT_EQ(plan.steps[5].eeprom_address, 0x100);
}

// The smallest step that makes a plan complete: this kind needs no file and no limit, so the tests
// that use it can look at something else.
constexpr const char* kNvramStep = "[[step]]\nname = \"S\"\nkind = \"nvram-test\"\n";

TEST(PlanFile, ReadsTheServerLabelsPrefixAsTextAndItsDigits) {
  // The first row leaves digits out and expects the default of 6, and its prefix keeps the inner
  // quotes and the trailing space. The other two rows use 18 and 1, the ends of the accepted
  // range.
  const struct {
    const char* table;
    std::string prefix;
    unsigned digits;
  } cases[] = {
      {"[server_label]\nprefix = 'VT 200 \"A\" ' \n", "VT 200 \"A\" ", 6},
      {"[server_label]\nprefix = \"Hat-ÇĞ-\"\ndigits = 18\n", "Hat-ÇĞ-", 18},
      {"server_label = { prefix = \"\", digits = 1 }\n", "", 1},
  };
  for (const auto& c : cases) {
    // The label goes before the step because an inline server_label written after the [[step]]
    // header would be a key of that step in TOML.
    const auto read = ReadPlanText(std::string(kHead) + c.table + kNvramStep, "plan.toml");
    ASSERT_TRUE(std::holds_alternative<Plan>(read)) << c.table;
    const Plan& plan = std::get<Plan>(read);
    ASSERT_TRUE(plan.server_label) << c.table;
    EXPECT_EQ(plan.server_label->scheme.prefix, c.prefix);
    EXPECT_EQ(plan.server_label->scheme.digits, c.digits);
    EXPECT_EQ(plan.server_label->line, 4u);
  }
  const auto without = ReadPlanText(std::string(kHead) + kNvramStep, "plan.toml");
  ASSERT_TRUE(std::holds_alternative<Plan>(without));
  EXPECT_EQ(std::get<Plan>(without).server_label, std::nullopt);
}

// One malformed text and the PlanError it must give. The reason is the message with its %1 places
// still unfilled, so a row does not check the arguments that go into them.
struct Refused {
  const char* name;
  std::string text;
  uint32_t line;
  const char* key;
  const char* reason;
};

std::string Step(const std::string& body) {
  return std::string(kHead) + "[[step]]\nname = \"S\"\n" + body;
}

// A bad value is reported at its own line, but a missing key has none, so the line of its table is
// given: 1 for the plan, 4 for a step or a label under the head. Steps count from 1 in keys, and
// text that is not TOML gives an empty key. Limits that nothing can meet are refused on reading:
// GELT from 4 to 4 asks for 4 <= x < 4, and 256 does not fit the byte of inputs.
const Refused kRefused[] = {
    {"NotToml", "name = \n", 1, "", "not TOML: %1"},
    {"UnknownTopKey", std::string(kHead) + "colour = 1\n", 4, "colour",
     "not a key this plan knows here"},
    {"MissingName", "revision = \"1\"\nbaud = 57600\n", 1, "name", "missing"},
    {"NameOfWrongType", "name = 5\n", 1, "name", "not a text"},
    {"BaudNotOffered", "name = \"P\"\nrevision = \"1\"\nbaud = 57601\n", 3, "baud",
     "not a baud rate of the console (%1): %2"},
    {"HugeBaud", "name = \"P\"\nrevision = \"1\"\nbaud = 9223372036854775807\n", 3, "baud",
     "out of range: %1 is not from %2 to %3"},
    {"NoSteps", std::string(kHead), 1, "step", "missing"},
    {"StepsNotTables", std::string(kHead) + "step = [1, 2]\n", 4, "step[1]", "not a table"},
    {"UnknownKind", Step("kind = \"coffee\"\n"), 6, "step[1].kind",
     "not a step the console can do: %1"},
    {"MissingKind", Step(""), 4, "step[1].kind", "missing"},
    {"KeyOfAnotherKind", Step("kind = \"version\"\noutputs = 1\n"), 7, "step[1].outputs",
     "not a key this plan knows here"},
    {"HugeAttempts", Step("kind = \"nvram-test\"\nattempts = 100000000000\n"), 7,
     "step[1].attempts", "out of range: %1 is not from %2 to %3"},
    {"ZeroAttempts", Step("kind = \"nvram-test\"\nattempts = 0\n"), 7, "step[1].attempts",
     "out of range: %1 is not from %2 to %3"},
    {"BadPolicy", Step("kind = \"nvram-test\"\non_failure = \"maybe\"\n"), 7, "step[1].on_failure",
     "not stop or continue: %1"},
    {"FileWithoutSum", Step("kind = \"program\"\nfile = \"a.qtn\"\n"), 4, "step[1].sha256",
     "missing"},
    {"ShortSum", Step("kind = \"rs232\"\nfile = \"a.prn\"\nsha256 = \"abc\"\n"), 8,
     "step[1].sha256", "not a SHA-256 of 64 hex digits: %1"},
    {"NoMeasurement", Step("kind = \"version\"\n"), 4, "step[1]",
     "a %1 step measures nothing: give at least one limit"},
    {"TwoForms", Step("kind = \"inputs\"\noutputs = 1\ninputs = { equals = 1, low = 0 }\n"), 8,
     "step[1].inputs", "needs exactly one of equals, low and high, or matches"},
    {"TextLimitOnNumber", Step("kind = \"inputs\"\noutputs = 1\ninputs = { matches = \"1\" }\n"), 8,
     "step[1].inputs.matches", "%1 is a number: matches takes a text"},
    {"NumberLimitOnText", Step("kind = \"version\"\nversion = { equals = 3 }\n"), 7,
     "step[1].version.equals", "not a text"},
    {"LowAboveHigh", Step("kind = \"counters\"\nencoder = { low = 5, high = 4 }\n"), 7,
     "step[1].encoder", "no value of %1 can meet this limit: %2"},
    {"EmptyOpenRange",
     Step("kind = \"counters\"\nencoder = { low = 4, high = 4, comparison = \"GELT\" }\n"), 7,
     "step[1].encoder", "no value of %1 can meet this limit: %2"},
    {"InputsBeyondByte", Step("kind = \"inputs\"\noutputs = 1\ninputs = { equals = 256 }\n"), 8,
     "step[1].inputs", "no value of %1 can meet this limit: %2"},
    {"NotFinite", Step("kind = \"link\"\nattempts_per_exchange = { high = nan }\n"), 7,
     "step[1].attempts_per_exchange.high", "not a finite number"},
    {"UnknownComparison",
     Step("kind = \"counters\"\nencoder = { low = 1, comparison = \"ABOUT\" }\n"), 7,
     "step[1].encoder.comparison", "not one of GELE, GELT, GTLE, GTLT: %1"},
    {"BadPattern", Step("kind = \"version\"\nversion = { matches = \"(unclosed\" }\n"), 7,
     "step[1].version.matches", "not a pattern: %1"},
    {"BackreferenceRefused", Step("kind = \"version\"\nversion = { matches = '(a)\\1' }\n"), 7,
     "step[1].version.matches", "not a pattern: %1"},
    {"LongPattern",
     Step("kind = \"version\"\nversion = { matches = \"" + std::string(2000, 'a') + "\" }\n"), 7,
     "step[1].version.matches", "longer than %1 bytes"},
    {"ControlCharacter", Step("kind = \"version\"\nversion = { equals = \"V\\u001b[2J\" }\n"), 7,
     "step[1].version.equals", "holds a control character"},
    {"OutputsBeyondTwo", Step("kind = \"inputs\"\noutputs = 4\ninputs = { equals = 1 }\n"), 7,
     "step[1].outputs", "out of range: %1 is not from %2 to %3"},
    {"PresetBeyondInt32",
     Step("kind = \"counters\"\npreset = { counter0 = 2147483648 }\n"
          "counter0 = { equals = 1 }\n"),
     7, "step[1].preset.counter0", "out of range: %1 is not from %2 to %3"},
    {"NvramTextNotEight", Step("kind = \"nvram\"\nwrite = \"SHORT\"\nnvram = { equals = \"x\" }\n"),
     7, "step[1].write", "not 8 ASCII characters: %1"},
    {"EepromAddressBeyond",
     Step("kind = \"eeprom\"\nfile = \"d.prn\"\nsha256 = \"" + std::string(64, 'b') +
          "\"\nat = 65536\n"),
     9, "step[1].at", "out of range: %1 is not from %2 to %3"},
    {"DeepNesting", std::string(kHead) + "x = " + std::string(3000, '[') + "\n", 4, "",
     "not TOML: %1"},
    {"LabelNotATable", std::string(kHead) + "server_label = \"VT-\"\n", 4, "server_label",
     "not a table"},
    {"LabelWithoutPrefix", std::string(kHead) + "[server_label]\ndigits = 4\n", 4,
     "server_label.prefix", "missing"},
    {"LabelUnknownKey", std::string(kHead) + "[server_label]\nprefix = \"VT-\"\nfirst = 7\n", 6,
     "server_label.first", "not a key this plan knows here"},
    {"LabelPrefixControl", std::string(kHead) + "[server_label]\nprefix = \"VT\\u001b[2J\"\n", 5,
     "server_label.prefix", "holds a control character"},
    {"LabelPrefixC1Control", std::string(kHead) + "[server_label]\nprefix = \"VT\\u009b2J\"\n", 5,
     "server_label.prefix", "not printable text: %1"},
    {"LabelPrefixNotUtf8", std::string(kHead) + "[server_label]\nprefix = \"VT\xFF\"\n", 5, "",
     "not TOML: %1"},
    {"LabelPrefixLong",
     std::string(kHead) + "[server_label]\nprefix = \"" + std::string(201, 'V') + "\"\n", 5,
     "server_label.prefix", "longer than %1 bytes"},
    {"LabelNoDigits", std::string(kHead) + "[server_label]\nprefix = \"VT-\"\ndigits = 0\n", 6,
     "server_label.digits", "out of range: %1 is not from %2 to %3"},
    {"LabelTooManyDigits", std::string(kHead) + "[server_label]\nprefix = \"VT-\"\ndigits = 19\n",
     6, "server_label.digits", "out of range: %1 is not from %2 to %3"},
};

class PlanFileRefused : public ::testing::TestWithParam<Refused> {};

// Several rows sit one past a value that the tests above read with success: outputs 4 after 3,
// counter0 2147483648 after 2147483647, and digits 0 and 19 beside 1 and 18. Moving such a limit
// means changing both places.
TEST_P(PlanFileRefused, NamesTheLineKeyAndReason) {
  const Refused& row = GetParam();
  const auto read = ReadPlanText(row.text, "plan.toml");
  ASSERT_TRUE(std::holds_alternative<PlanError>(read));
  const PlanError& error = std::get<PlanError>(read);
  EXPECT_EQ(error.file, "plan.toml");
  EXPECT_EQ(error.line, row.line);
  EXPECT_EQ(error.key, row.key);
  // The reason is a C string, so its characters are compared; EXPECT_EQ would compare two
  // addresses.
  EXPECT_STREQ(error.reason, row.reason);
}

// Each row becomes a test of its own, named by its `name` field. GoogleTest wants those names
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PlanFileRefused, ::testing::ValuesIn(kRefused),
                         testing::RowName<Refused>);

TEST(PlanFile, TooLargeIsRefusedUnread) {
  ScratchFolder folder;
  // One byte over the limit, and all of it spaces. Blank text is valid TOML, so a reader that went
  // on to parse it would complain of a missing key and not of the size.
  const std::string path = folder.MakeFile("big.toml", testing::Bytes(kMaxPlanFileBytes + 1, ' '));
  const auto read = ReadPlanFile(path);
  ASSERT_TRUE(std::holds_alternative<PlanError>(read));
  EXPECT_STREQ(std::get<PlanError>(read).reason, "larger than %1 bytes");
}

TEST(PlanFile, AFifoIsRefusedWithoutWaitingForAWriter) {
  ScratchFolder folder;
  const std::string path = folder.Path("plan.toml");
  // Opening a FIFO for reading normally blocks until some process opens it for writing. None does
  // here, so a reader that opened it in the plain way would hang the test. Mode 0600 lets the
  // owner read, which keeps permissions from being the cause of the refusal.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const auto read = ReadPlanFile(path);
  ASSERT_TRUE(std::holds_alternative<PlanError>(read));
  EXPECT_STREQ(std::get<PlanError>(read).reason, "cannot be read: %1");
}

TEST(PlanFile, CarriesTheSha256OfItsBytes) {
  ScratchFolder folder;
  // The expected sum below covers these bytes and the shared head, so a change to either text,
  // even of one space, needs the sum computed again.
  const std::string text =
      std::string(kHead) + "[[step]]\nname = \"NVRAM\"\nkind = \"nvram-test\"\n";
  const std::string path = folder.MakeFile("plan.toml", testing::Bytes(text.begin(), text.end()));
  const auto read = ReadPlanFile(path);
  ASSERT_TRUE(std::holds_alternative<Plan>(read));
  // sha256sum of the same bytes.
  EXPECT_EQ(std::get<Plan>(read).sha256,
            "0bd1c1c41e5899256ac3e395d24edfe0e31fc35d09f96a4f4eb444dce07a6c92");
}

}  // namespace
}  // namespace volmar::plans
