// How each procedure ends, as the value it returns: its outcome and the text
// of the message box it ended with, which is the box the operator saw last.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/keypad_check.h"
#include "procedures/nvram_check.h"
#include "procedures/pattern_random.h"
#include "procedures/rs232_download.h"
#include "tests/support/procedure_fixture.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// Runs each procedure to one chosen ending and checks the returned outcome and text against the
// boxes the operator saw. Each table row prepares the terminal and the operator, then names the
// procedure and the expected result. One parameterized test plays all the rows: it arranges first,
// runs second and compares last. A row that expects no text also demands that no box appeared at
// all.
constexpr uint8_t kNvram = 108;
constexpr uint8_t kMemoryBlockWrite = 17;
constexpr uint8_t kFirmwareBlock = 3;

struct EndingCase {
  const char* name;
  // Sets up the terminal and the operator; `file` makes a file of n bytes.
  std::function<void(sim::Terminal&, ScriptedOperator&, const std::function<std::string(size_t)>&)>
      arrange;
  // Takes only the link and the operator, so procedures that need a generator as well go through
  // the wrappers below.
  std::function<ProcedureResult(Link&, ScriptedOperator&)> run;
  ProcedureOutcome outcome;
  std::string text;  // empty: no message box at the end
};

ProcedureResult Nvram(Link& link, ScriptedOperator& op) {
  // A new generator for each run, so the pattern starts 0, 8, 219 whatever ran before.
  PatternRandom random;
  return RunNvramTest(link, op, random);
}
ProcedureResult Flash(Link& link, ScriptedOperator& op) {
  PatternRandom random;
  return RunFlashTest(link, op, random);
}

void Silent(sim::Terminal& t, ScriptedOperator&, const std::function<std::string(size_t)>&) {
  t.faults().no_answer.Always();
}
void Refuses(sim::Terminal& t, uint8_t command, std::optional<uint16_t> block, uint8_t status) {
  // Replaces the whole list, so a second call would drop the first refusal. An empty block leaves
  // the refusal tied to the command alone.
  t.faults().status_overrides = {{command, block, status, {}}};
  // Without a limit on the count, a repeated request would be refused as well.
  t.faults().status_overrides[0].count.Always();
}
void WithFile(sim::Terminal&, ScriptedOperator& op,
              const std::function<std::string(size_t)>& file) {
  // 130 bytes make three blocks, so the transfer has to go through more than one exchange.
  op.files.push_back(file(130));
}
// Leaves the terminal answering and the operator with no file to choose.
void Nothing(sim::Terminal&, ScriptedOperator&, const std::function<std::string(size_t)>&) {}

using P = ProcedureOutcome;

const EndingCase kEndings[] = {
    {"NvramPasses", Nothing, Nvram, P::Passed, "NVRAM Test Tamam!"},
    {"NvramRefusedWriteFails",
     [](sim::Terminal& t, ScriptedOperator&, auto&) {
       // Differs from the first pattern at its first byte, 1 against 0, so the old contents cannot
       // pass as a good read-back.
       t.state().nvram = {1, 2, 3, 4, 5, 6, 7, 8};
       // Write and read share this command, so both are refused. The terminal did answer, which
       // makes this Failed; silence gives NoAnswer with the same box text, and only the outcome
       // tells them apart.
       Refuses(t, kNvram, std::nullopt, 7);
     },
     Nvram, P::Failed, "NVRAM Test Hata!"},
    {"NvramUnansweredIsNoAnswer", Silent, Nvram, P::NoAnswer, "NVRAM Test Hata!"},
    {"FlashPasses", Nothing, Flash, P::Passed, "FLASH Test Tamam!"},
    {"FlashRefusedBlockFails",
     [](sim::Terminal& t, ScriptedOperator&, auto&) { Refuses(t, kMemoryBlockWrite, 128, 2); },
     Flash, P::Failed, "FLASH PROGRAMLANAMADI !"},
    {"FlashUnansweredEndsSilently", Silent, Flash, P::NoAnswer, ""},
    {"KeypadWrongKeyFails", [](sim::Terminal& t, ScriptedOperator&, auto&) { t.PressKey(201); },
     RunKeypadTest, P::Failed, "Tuş Hatası"},
    {"KeypadAbandonedIsStopped",
     [](sim::Terminal&, ScriptedOperator& op, auto&) {
       // Lets the first check pass and gives up at the second, which ends the test without a box.
       op.abandon = [](int check) { return check == 2; };
     },
     RunKeypadTest, P::Stopped, ""},
    {"KeypadUnansweredEndsSilently", Silent, RunKeypadTest, P::NoAnswer, ""},
    {"EepromPassesSilently", WithFile, DownloadToEeprom, P::Passed, ""},
    {"EepromRefusedBlockFails",
     [](sim::Terminal& t, ScriptedOperator& op, auto& file) {
       op.files.push_back(file(130));
       // EEPROM blocks go out under the same command as the FLASH test's, and block 0 is the
       // first, so nothing is written before the refusal.
       Refuses(t, kMemoryBlockWrite, 0, 2);
     },
     DownloadToEeprom, P::Failed, "EEprom PROGRAMLANAMADI !"},
    {"EepromUnansweredEndsSilently",
     [](sim::Terminal& t, ScriptedOperator& op, auto& file) {
       // A file is still needed here, or the run would end as NoFile before the silence mattered.
       op.files.push_back(file(130));
       t.faults().no_answer.Always();
     },
     DownloadToEeprom, P::NoAnswer, ""},
    {"EepromWithoutAFileChosen", Nothing, DownloadToEeprom, P::NoFile, ""},
    {"EepromFileThatCannotBeRead",
     [](sim::Terminal&, ScriptedOperator& op, auto& file) {
       // The helper returns the path of a file it made; the suffix turns it into a path where none
       // exists. A file is therefore chosen but cannot be opened, which differs from choosing
       // none.
       op.files.push_back(file(0) + "-missing");
     },
     DownloadToEeprom, P::FileError, "Dosya Hata!"},
    {"Rs232PassesSilently", WithFile, DownloadOverRs232, P::Passed, ""},
    {"Rs232ToldToStop",
     [](sim::Terminal&, ScriptedOperator& op, auto& file) {
       op.files.push_back(file(130));
       // The first check lets one chunk go out and the second stops the transfer before the next.
       op.stop = [](int check) { return check == 2; };
     },
     DownloadOverRs232, P::Stopped, ""},
    {"FirmwareProgrammed",
     [](sim::Terminal&, ScriptedOperator& op, auto& file) { op.files.push_back(file(65536)); },
     ProgramFirmware, P::Passed, "QTN Programlandı"},
    {"FirmwareNotEntered",
     [](sim::Terminal& t, ScriptedOperator& op, auto& file) {
       op.files.push_back(file(65536));
       t.faults().no_answer.Always();
     },
     ProgramFirmware, P::NoAnswer, "iletişim hatası"},
    {"FirmwareBlockRefused",
     [](sim::Terminal& t, ScriptedOperator& op, auto& file) {
       op.files.push_back(file(65536));
       // 0x1840 is 6208, or 97 x 64, and 97 is the number the box shows.
       Refuses(t, kFirmwareBlock, 0x1840, 3);
     },
     ProgramFirmware, P::Failed, "97 EEprom Yazma Hatası !"},
};

class ProcedureEndings : public ProcedureFixture,
                         public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ProcedureEndings, ReturnTheOutcomeWithTheBoxTheOperatorSawLast) {
  const EndingCase& c = GetParam();
  c.arrange(terminal, op, [this](size_t size) { return MakeFile("file", Counting(size)); });
  const ProcedureResult result = c.run(link, op);
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.text, c.text);
  if (c.text.empty()) {
    // Checking the returned text alone would miss a box that was shown but not reported.
    EXPECT_EQ(op.messages, std::vector<std::string>{});
  } else {
    // Ends the test here when no box was shown, since back() on an empty vector is undefined.
    ASSERT_FALSE(op.messages.empty());
    // Earlier boxes may exist; only the last has to match.
    EXPECT_EQ(op.messages.back(), result.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Procedures, ProcedureEndings, ::testing::ValuesIn(kEndings),
                         RowName<EndingCase>);

}  // namespace
}  // namespace volmar::testing
