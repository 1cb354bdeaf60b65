// The pattern generator and the NVRAM and FLASH tests that draw from it.
#include <gtest/gtest.h>

#include "procedures/flash_check.h"
#include "procedures/nvram_check.h"
#include "procedures/pattern_random.h"
#include "tests/support/procedure_fixture.h"
#include "tests/support/request_waits.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// Runs the NVRAM and FLASH tests against a simulated terminal and checks the bytes sent, the boxes
// shown and the waits used. Patterns come from one PatternRandom whose draws run on from test to
// test, so the expected bytes depend on how many draws came before. Faults are set on the terminal
// before the procedure starts, and the recorded payloads and messages are read afterwards. The
// FLASH cases also check that the link gets its usual reply wait back.
constexpr uint8_t kNvram = 108;
constexpr uint8_t kMemoryBlockWrite = 17;

TEST(PatternRandomTest, AFreshStartDrawsTheSameSequenceEveryTime) {
  PatternRandom random;
  std::vector<uint32_t> drawn;
  // The first eight draws are the first NVRAM pattern expected below and the next eight are the
  // second, so a change to the generator shifts those expectations too.
  for (int i = 0; i < 16; ++i) drawn.push_back(random(255));
  EXPECT_EQ(drawn, (std::vector<uint32_t>{0, 8, 219, 51, 69, 171, 81, 41, 94, 108, 20, 121, 17, 214,
                                          15, 74}));
}

class MemoryTests : public ProcedureFixture {
 protected:
  // Built anew for each test, so every test starts at draw one, while runs inside one test share
  // the sequence.
  PatternRandom random;
};

TEST_F(MemoryTests, NvramTestsInARowWriteFreshPatternsAndPassOnTheirReadBack) {
  RunNvramTest(link, op, random);
  RunNvramTest(link, op, random);

  EXPECT_EQ(Payloads(), (std::vector<Bytes>{{kNvram, 0, 0, 8, 219, 51, 69, 171, 81, 41},
                                            {kNvram, 1},
                                            {kNvram, 0, 94, 108, 20, 121, 17, 214, 15, 74},
                                            {kNvram, 1}}));
  EXPECT_EQ(op.messages, (std::vector<std::string>{"NVRAM Test Tamam!", "NVRAM Test Tamam!"}));
  // The field stops at the first zero byte: the first pattern starts with one.
  EXPECT_EQ(op.nvram_texts, (std::vector<std::string>{"", "^l\x14y\x11\xD6\x0FJ"}));
}

// The write is refused, so the read returns what the NVRAM held before: the
// leading zero byte is compared like any other, and the refusal itself is not.
struct HeldCase {
  const char* name;
  std::array<uint8_t, 8> held;
  const char* message;
};

class NvramReadBack : public MemoryTests, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(NvramReadBack, IsJudgedAlone) {
  terminal.state().nvram = GetParam().held;
  terminal.faults().status_overrides = {{kNvram, std::nullopt, 7, {}}};
  // One refusal is used up by the write. The read has the same command byte and must get through,
  // or the held bytes would not come back.
  terminal.faults().status_overrides[0].count.Times(1);
  RunNvramTest(link, op, random);
  EXPECT_EQ(op.messages, std::vector<std::string>{GetParam().message});
}

const HeldCase kHeld[] = {
    {"ThePattern", {0, 8, 219, 51, 69, 171, 81, 41}, "NVRAM Test Tamam!"},
    {"FirstByteDiffers", {1, 8, 219, 51, 69, 171, 81, 41}, "NVRAM Test Hata!"},
    {"LastByteDiffers", {0, 8, 219, 51, 69, 171, 81, 42}, "NVRAM Test Hata!"},
};
INSTANTIATE_TEST_SUITE_P(Held, NvramReadBack, ::testing::ValuesIn(kHeld), RowName<HeldCase>);

TEST_F(MemoryTests, NvramTestWithoutAnAnswerShowsAnEmptyFieldAndFails) {
  // The memory already holds the pattern about to be drawn, so a mismatch cannot explain the
  // failure; only the silence can.
  terminal.state().nvram = {0, 8, 219, 51, 69, 171, 81, 41};
  // Text left from earlier must not show up as if it had just been read.
  link.DeviceState.NvramText.Assign("\x01\x02");
  terminal.faults().no_answer.Always();
  RunNvramTest(link, op, random);

  EXPECT_EQ(op.nvram_texts, std::vector<std::string>{""});
  EXPECT_EQ(op.messages, std::vector<std::string>{"NVRAM Test Hata!"});
}

TEST_F(MemoryTests, FlashThenNvramDrawFromOneSequence) {
  // Each block is answered late, well inside its 750 ms.
  terminal.faults().late_answer.Always();
  terminal.faults().late_answer_ms = 600;
  RunFlashTest(link, op, random);
  terminal.faults().late_answer.Off();
  RunNvramTest(link, op, random);

  const std::vector<Bytes> blocks = PayloadsOf(kMemoryBlockWrite);
  ASSERT_EQ(blocks.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    ASSERT_EQ(blocks[k].size(), 67u);
    // The two bytes after the command are the block's start, low byte first: 0, 64, 128 and 192.
    // With 64 data bytes that makes 67.
    EXPECT_EQ(Slice(blocks[k], 0, 3), (Bytes{kMemoryBlockWrite, static_cast<uint8_t>(64 * k), 0}));
  }
  EXPECT_EQ(Slice(blocks[0], 3, 4), (Bytes{0, 8, 219, 51}));
  EXPECT_EQ(Slice(blocks[1], 3, 4), (Bytes{130, 146, 243, 174}));
  // Offset 63 is where the last four of the 67 bytes begin, which are draws 253 to 256.
  EXPECT_EQ(Slice(blocks[3], 63, 4), (Bytes{68, 75, 179, 116}));
  // FLASH used 4 x 64 = 256 draws, so this pattern is draws 257 to 264.
  EXPECT_EQ(Slice(PayloadsOf(kNvram)[0], 2, 8), (Bytes{245, 48, 3, 57, 229, 82, 220, 194}));
  EXPECT_EQ(op.messages, (std::vector<std::string>{"FLASH Test Tamam!", "NVRAM Test Tamam!"}));
  EXPECT_EQ(Bytes(terminal.state().eeprom.begin(), terminal.state().eeprom.begin() + 4),
            (Bytes{0, 8, 219, 51}));
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());
}

// Each block waits exactly its 750 ms for the reply, and nothing else.
TEST_F(MemoryTests, FlashTestWaits750MsForEachBlock) {
  // Must exist before the run, as it watches the requests while they are made.
  const RequestWaits waits(op, link, clock);
  RunFlashTest(link, op, random);

  EXPECT_EQ(waits.Measure(line.Requests()), std::vector<RequestWait>(4, {750, 750'000}));
  EXPECT_EQ(op.messages, std::vector<std::string>{"FLASH Test Tamam!"});
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());
}

TEST_F(MemoryTests, FlashTestStopsAtAStatusOnBlockTwo) {
  // 64 is the start of the second block. The first passes, and the refused one is neither repeated
  // nor followed by blocks 128 and 192.
  terminal.faults().status_overrides = {{kMemoryBlockWrite, uint16_t{64}, 2, {}}};
  terminal.faults().status_overrides[0].count.Always();
  RunFlashTest(link, op, random);

  EXPECT_EQ(PayloadsOf(kMemoryBlockWrite).size(), 2u);
  EXPECT_EQ(op.messages, std::vector<std::string>{"FLASH PROGRAMLANAMADI !"});
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());
}

TEST_F(MemoryTests, FlashTestWithoutAnAnswerEndsAfterTheFirstBlockWithoutAMessage) {
  terminal.faults().no_answer.Always();
  const uint64_t start = clock.NowUs();
  RunFlashTest(link, op, random);

  const std::vector<Bytes> blocks = PayloadsOf(kMemoryBlockWrite);
  ASSERT_EQ(blocks.size(), 3u);  // the first block's three attempts
  // A retry repeats the same bytes; drawing again would make the attempts differ.
  EXPECT_EQ(blocks[0], blocks[2]);
  EXPECT_TRUE(op.messages.empty());
  // Three unanswered waits of 750 ms come to at least 2.25 s on the test clock.
  EXPECT_GE(clock.NowUs() - start, 3 * 750'000u);
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());
}

}  // namespace
}  // namespace volmar::testing
