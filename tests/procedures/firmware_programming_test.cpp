// Firmware programming of a simulated terminal from image files made here.
#include <gtest/gtest.h>

#include "link/protocol/crc16.h"
#include "procedures/firmware_programming.h"
#include "tests/support/link_seam.h"
#include "tests/support/procedure_fixture.h"
#include "tests/support/request_waits.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// Runs firmware programming against a simulated terminal and checks the request sequence: enter
// programming, 865 blocks of 64 bytes, end programming. Block n stands for address n * 64, so the
// blocks run from 96 at 0x1800 to 960 at 0xF000, and the last one begins with the CRC of the 864
// before it. Most tests go through one helper that writes an image to a file, runs the procedure
// and returns what was sent. Others set a status or silence the terminal at a chosen request, to
// pin down which failures end the run, with which message, and where the bar and reply wait are
// left.
constexpr uint8_t kEnterProgramming = 9;
constexpr uint8_t kFirmwareBlock = 3;
constexpr uint8_t kEndProgramming = 6;
const std::string kDone = "QTN Programlandı";

class FirmwareProgramming : public ProcedureFixture {
 protected:
  // Programs from a file holding `image` and returns the requests it sent.
  std::vector<Bytes> Program(const Bytes& image) {
    // Clearing first makes the returned payloads those of this run alone, so a test can call the
    // helper repeatedly and compare runs. The counter gives each image a file name of its own.
    line.ClearRequests();
    op.files.push_back(MakeFile("image" + std::to_string(++files_) + ".qtn", image));
    ProgramFirmware(link, op);
    return Payloads();
  }

  int files_ = 0;
};

TEST_F(FirmwareProgramming, AFullRunSendsTheProgramAreaWithItsCrcAndEndsProgramming) {
  const Bytes image = Counting(65536, 7);
  const RequestWaits waits(op, link, clock);
  const std::vector<Bytes> sent = Program(image);

  // Enter programming, then (0xF000 - 0x1800) / 64 = 864 blocks of program plus the block at
  // 0xF000, then end programming: 867 requests.
  ASSERT_EQ(sent.size(), 1u + 865u + 1u);
  EXPECT_EQ(sent.front(), Bytes{kEnterProgramming});
  EXPECT_EQ(sent.back(), Bytes{kEndProgramming});
  Bytes first = {kFirmwareBlock, 0x00, 0x18};
  const Bytes first_data = Slice(image, 0x1800, 64);
  first.insert(first.end(), first_data.begin(), first_data.end());
  EXPECT_EQ(sent[1], first);

  const uint16_t crc = Crc16(image.data() + 0x1800, 0xF000 - 0x1800);
  // The CRC takes the place of the image's bytes at 0xF000 and 0xF001, low byte first. The
  // remaining 62 data bytes come from the image at 0xF002, outside the CRC.
  Bytes last = {kFirmwareBlock, 0x00, 0xF0, static_cast<uint8_t>(crc & 0xFF),
                static_cast<uint8_t>(crc >> 8)};
  const Bytes last_data = Slice(image, 0xF002, 62);
  last.insert(last.end(), last_data.begin(), last_data.end());
  EXPECT_EQ(sent[865], last);
  for (size_t i = 1; i <= 865; ++i) {
    // Request i carries block i + 95: request 1 is block 96 at 0x1800 and request 865 is block 960
    // at 0xF000.
    const uint32_t address = static_cast<uint32_t>(i + 95) * 64;
    ASSERT_EQ(Slice(sent[i], 0, 3), (Bytes{kFirmwareBlock, static_cast<uint8_t>(address & 0xFF),
                                           static_cast<uint8_t>(address >> 8)}));
  }

  EXPECT_EQ(op.dialogs, std::vector<FileDialog>{FileDialog::Firmware});
  EXPECT_EQ(op.messages, std::vector<std::string>{kDone});
  EXPECT_EQ(terminal.state().firmware_crc_ok, true);
  EXPECT_FALSE(terminal.state().programming);
  EXPECT_EQ(link.ReplyWait, 50);
  // Entering programming waits the reply wait of the baud rate, then 5 s;
  // every block waits 25 ms; end programming waits the 50 ms they leave.
  std::vector<RequestWait> expected = {{50, 50'000 + 5'000'000}};
  expected.insert(expected.end(), 865, {25, 25'000});
  expected.push_back({50, 50'000});
  EXPECT_EQ(waits.Measure(line.Requests()), expected);
}

TEST_F(FirmwareProgramming, TheProgressBarCountsTheBlocksThenReturnsToZero) {
  std::vector<int> bar;  // the bar as each request goes out
  // The callback reads the last bar value from the very first request on, before the run has set
  // any, so the list must not be empty when the run starts.
  op.on_request = [&] { bar.push_back(op.progress.back()); };
  op.progress = {42};  // left from before: not reset until block 96
  Program(Bytes(0x100, 0));

  // Request 0 enters programming, request k is block 95 + k: the bar after
  // block n is what the request after it finds.
  EXPECT_EQ(bar[1], 42);
  // The percentage is (block - 96) * 100 / 864: block 312 is 216 blocks on, which gives 25. The
  // request after block n has index n + 1 - 95 = n - 94.
  const struct {
    int block;
    int percent;
  } marks[] = {{96, 0}, {312, 25}, {528, 50}, {744, 75}};
  for (const auto& mark : marks) EXPECT_EQ(bar[mark.block - 94], mark.percent) << mark.block;
  // 100 after block 960, then 0 before end programming goes out.
  EXPECT_EQ(bar.back(), 0);
  std::vector<int> expected = {42};
  for (int percent = 0; percent <= 100; ++percent) expected.push_back(percent);
  expected.push_back(0);
  EXPECT_EQ(op.progress, expected);  // each value once: the bar repaints only on a change
}

TEST_F(FirmwareProgramming, TheCrcCoversTheProgramAreaAndAShortFileIsErasedMemory) {
  // The last three rows share one CRC, sent as 0x81 0x41. That shows missing bytes are filled with
  // 0xFF before the CRC is taken, and that the zeros of a file ending at 0x1000 do not enter it.
  const struct {
    const char* name;
    Bytes file;
    Bytes block_960_start;
  } cases[] = {
      {"all 0x00", Bytes(65536, 0x00), {kFirmwareBlock, 0x00, 0xF0, 0x00, 0x00}},
      {"all 0xFF", Bytes(65536, 0xFF), {kFirmwareBlock, 0x00, 0xF0, 0x81, 0x41}},
      {"empty file", {}, {kFirmwareBlock, 0x00, 0xF0, 0x81, 0x41}},
      {"ends before the program area",
       Bytes(0x1000, 0x00),
       {kFirmwareBlock, 0x00, 0xF0, 0x81, 0x41}},
  };
  for (const auto& c : cases) {
    const std::vector<Bytes> sent = Program(c.file);
    ASSERT_EQ(sent.size(), 867u) << c.name;
    EXPECT_EQ(Slice(sent[865], 0, 5), c.block_960_start) << c.name;
  }
  // A file of 0x1801 bytes has its last byte at 0x1800, the first data byte of block 96. That is
  // index 3 in the payload, after the command and two address bytes.
  EXPECT_EQ(Program(Bytes(0x1801, 0x00))[1][3], 0x00);  // the file's last byte
  EXPECT_EQ(Program(Bytes(0x1801, 0x00))[1][4], 0xFF);  // past the file's end
}

TEST_F(FirmwareProgramming, BytesOutsideTheSentRangeChangeNoRequest) {
  const Bytes base = Counting(65536, 3);
  const std::vector<Bytes> reference = Program(base);
  // Both sides of each border: the last byte before the program area, the two bytes the CRC
  // replaces, and 0xF040, the first byte after block 960. The XOR with a nonzero value makes sure
  // the byte really differs.
  for (const size_t offset : {0x0000, 0x17FF, 0xF000, 0xF001, 0xF040, 0xFFFF}) {
    Bytes changed = base;
    changed[offset] ^= 0x5A;
    EXPECT_EQ(Program(changed), reference) << offset;
  }
  Bytes longer = base;
  // Whatever lies beyond 65536 bytes is ignored, not rejected.
  longer.resize(70000, 0x11);
  EXPECT_EQ(Program(longer), reference);
}

constexpr int kProgressBefore = 42;  // the bar as the run found it

// One status on one block. The address picks the block, and blocks_sent counts from block 96 up to
// and including the refused one.
struct BlockStatusCase {
  const char* name;
  uint16_t address;
  uint8_t status;
  std::string message;
  size_t blocks_sent;
  int last_progress;
};

class BlockStatus : public FirmwareProgramming,
                    public ::testing::WithParamInterface<BlockStatusCase> {};

TEST_P(BlockStatus, EndsTheRunWithItsMessage) {
  const BlockStatusCase& c = GetParam();
  op.progress = {kProgressBefore};
  // The status would meet a repeated block as well, so the expected count also shows that a
  // refused block is not sent a second time.
  terminal.faults().status_overrides = {{kFirmwareBlock, c.address, c.status, {}}};
  terminal.faults().status_overrides[0].count.Always();
  Program(Bytes(0x100, 0));
  EXPECT_EQ(op.messages, std::vector<std::string>{c.message});
  EXPECT_EQ(PayloadsOf(kFirmwareBlock).size(), c.blocks_sent);
  EXPECT_TRUE(PayloadsOf(kEndProgramming).empty());
  EXPECT_EQ(op.progress.back(), c.last_progress);
  // The wait stays at 50 after a failed run too, and not at the 25 used for blocks.
  EXPECT_EQ(link.ReplyWait, 50);
}

// Status 3 gets its own message with the block number; other values share one. Address 0x1900 is
// 6400 / 64 = block 100, the fifth sent. The bar there is still 3 * 100 / 864 = 0, and before
// block 960 it is 863 * 100 / 864 = 99. A refusal of block 96 leaves the old bar value.
const BlockStatusCase kBlockStatuses[] = {
    {"EepromWriteErrorOnTheFirstBlock", 0x1800, 3, "96 EEprom Yazma Hatası !", 1, kProgressBefore},
    {"EepromWriteErrorOnTheLastBlock", 0xF000, 3, "960 EEprom Yazma Hatası !", 865, 99},
    {"OtherStatusOnBlock100", 0x1900, 2, "QTN PROGRAMLANAMADI !", 5, 0},
    {"OtherStatusOnTheFirstBlock", 0x1800, 9, "QTN PROGRAMLANAMADI !", 1, kProgressBefore},
};
INSTANTIATE_TEST_SUITE_P(Statuses, BlockStatus, ::testing::ValuesIn(kBlockStatuses),
                         RowName<BlockStatusCase>);

TEST_F(FirmwareProgramming, NoAnswerToABlockEndsTheRunAfterItsThreeAttempts) {
  int request = 0;
  op.on_request = [&] {
    // Request 1 enters programming and 2 and 3 are blocks 96 and 97, so the silence begins with
    // request 4. Block 98 is at 98 * 64 = 0x1880, which is the address checked in the last
    // attempt.
    if (++request == 4) terminal.faults().no_answer.Always();  // block 98
  };
  Program(Bytes(0x100, 0));

  const std::vector<Bytes> blocks = PayloadsOf(kFirmwareBlock);
  ASSERT_EQ(blocks.size(), 2u + 3u);
  EXPECT_EQ(Slice(blocks[4], 0, 3), (Bytes{kFirmwareBlock, 0x80, 0x18}));
  // Not the text shown when enter programming gets no answer: the procedure tells the two failures
  // apart.
  EXPECT_EQ(op.messages, std::vector<std::string>{" İletişim Hatası !"});
  EXPECT_TRUE(PayloadsOf(kEndProgramming).empty());
  EXPECT_EQ(link.ReplyWait, 50);
}

TEST_F(FirmwareProgramming, NoAnswerToEnterProgrammingEndsBeforeThePause) {
  terminal.faults().no_answer.Always();
  const uint64_t start = clock.NowUs();
  Program(Counting(65536));

  EXPECT_EQ(Payloads(),
            (std::vector<Bytes>{{kEnterProgramming}, {kEnterProgramming}, {kEnterProgramming}}));
  EXPECT_EQ(op.messages, std::vector<std::string>{"iletişim hatası"});
  // Less than a second has passed on the test's clock, so the 5 s pause after enter programming
  // was not taken.
  EXPECT_LT(clock.NowUs() - start, 1'000'000u);
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());
  EXPECT_TRUE(op.progress.empty());
}

TEST_F(FirmwareProgramming, AnEnterProgrammingRefusedWithAStatusStillGoesOn) {
  // A status is still an answer. The procedure stops here on silence but does not act on the
  // status, and the refusal surfaces one request later.
  terminal.faults().status_overrides = {{kEnterProgramming, std::nullopt, 4, {}}};
  terminal.faults().status_overrides[0].count.Always();
  Program(Counting(65536));

  // The terminal did not enter programming, so it refuses block 96 as well.
  EXPECT_EQ(PayloadsOf(kFirmwareBlock).size(), 1u);
  EXPECT_EQ(op.messages, std::vector<std::string>{"QTN PROGRAMLANAMADI !"});
}

TEST_F(FirmwareProgramming, EndProgrammingWithoutAnAnswerStillReportsSuccess) {
  int request = 0;
  op.on_request = [&] {
    // Request 867 is end programming, after 1 + 865 others. By then the blocks are accepted, so
    // the lost answer reaches the listener's status but does not change the message.
    if (++request == 867) terminal.faults().no_answer.Always();
  };
  Program(Counting(65536));

  EXPECT_EQ(op.messages, std::vector<std::string>{kDone});
  EXPECT_EQ(listener.status, "iletişim hatası");
}

TEST_F(FirmwareProgramming, At9600BaudTheRunLeavesTheReplyWaitAt50) {
  LinkSeam::SetMainPort(link, nullptr);
  // The line and the link both have to move to 9600 before the run.
  line.set_baud(9600);
  link.SetupMainPort(ComPort::Com1, 9600);
  link.UseBaudReplyWait();
  // Without a starting value other than 50, the final check could not tell a wait set by the run
  // from one it never touched.
  ASSERT_EQ(link.ReplyWait, 100);
  Program(Counting(65536));

  EXPECT_EQ(op.messages, std::vector<std::string>{kDone});
  EXPECT_EQ(terminal.state().firmware_crc_ok, true);
  EXPECT_EQ(link.ReplyWait, 50);
}

}  // namespace
}  // namespace volmar::testing
