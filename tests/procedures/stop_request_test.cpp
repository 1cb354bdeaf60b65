// A procedure told to stop ends between two exchanges: the exchange in
// flight finishes, nothing more is sent and no message box is shown. The
// long transfers tell the blocks they have through.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "procedures/eeprom_download.h"
#include "procedures/firmware_programming.h"
#include "procedures/flash_check.h"
#include "procedures/keypad_check.h"
#include "procedures/pattern_random.h"
#include "procedures/rs232_download.h"
#include "procedures/rs232_loop_check.h"
#include "tests/support/procedure_fixture.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

struct StopCase {
  const char* name;
  std::function<void(Link&, ScriptedOperator&)> run;
  int stop_at_check;
  // The command bytes of the requests sent before the stop.
  Bytes commands;
};

class StopRequest : public ProcedureFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRequest, EndsBeforeTheNextExchangeWithoutAMessage) {
  const StopCase& c = GetParam();
  terminal.PressKey(200);  // F1, the keypad test's first key
  op.files.push_back(MakeFile("data", Counting(1000)));
  op.stop = [&c](int check) { return check == c.stop_at_check; };
  c.run(link, op);

  Bytes commands;
  for (const Bytes& payload : Payloads()) commands.push_back(payload[0]);
  EXPECT_EQ(commands, c.commands);
  EXPECT_EQ(op.stop_checks, c.stop_at_check);
  EXPECT_EQ(op.messages, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Procedures, StopRequest,
                         ::testing::Values(
                             // After the erase, before the first block: programming mode stays on.
                             StopCase{"FirmwareBeforeItsFirstBlock", ProgramFirmware, 1, {9}},
                             StopCase{"FirmwareAfterTwoBlocks", ProgramFirmware, 3, {9, 3, 3}},
                             StopCase{"EepromAfterOneBlock", DownloadToEeprom, 2, {17}},
                             StopCase{"Rs232AfterTwoChunks", DownloadOverRs232, 3, {85, 85}},
                             StopCase{"FlashTestAfterOneBlock",
                                      [](Link& link, ScriptedOperator& op) {
                                        PatternRandom random;
                                        RunFlashTest(link, op, random);
                                      },
                                      2,
                                      {17}},
                             StopCase{"LoopTestBeforeItsFirstPass", RunRs232LoopTest, 1, {122}},
                             // The first key is prompted, asked for and polled; the second is not.
                             StopCase{
                                 "KeypadTestAfterItsFirstKey", RunKeypadTest, 2, {12, 54, 70}}),
                         RowName<StopCase>);

using BlocksThrough = ProcedureFixture;

TEST_F(BlocksThrough, LongTransfersTellTheBlocksTheyHaveThrough) {
  using Blocks = std::vector<std::pair<size_t, size_t>>;
  op.files.push_back(MakeFile("data", Counting(130)));
  DownloadToEeprom(link, op);
  EXPECT_EQ(op.blocks, (Blocks{{1, 3}, {2, 3}, {3, 3}}));

  op.blocks.clear();
  op.files.push_back(MakeFile("data", Counting(130)));
  DownloadOverRs232(link, op);
  EXPECT_EQ(op.blocks, (Blocks{{1, 3}, {2, 3}, {3, 3}}));

  op.blocks.clear();
  op.files.push_back(MakeFile("image", Counting(65536)));
  ProgramFirmware(link, op);
  ASSERT_EQ(op.blocks.size(), 865u);
  EXPECT_EQ(op.blocks.front(), std::make_pair(size_t{1}, size_t{865}));
  EXPECT_EQ(op.blocks.back(), std::make_pair(size_t{865}, size_t{865}));
}

}  // namespace
}  // namespace volmar::testing
