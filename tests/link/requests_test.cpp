// Every request as bytes: one row per command of the window and the
// procedures, the length each builder returns, and the cursor beneath them.
#include "link/protocol/requests.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>

#include "link/protocol/request_writer.h"
#include "tests/support/bytes.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

// Neighbouring bytes differ by one, so a block written from the wrong offset or in the wrong order
// fails the comparison.
Bytes Counting64(uint8_t from) {
  Bytes data(kMemoryBlockSize);
  std::iota(data.begin(), data.end(), from);
  return data;
}

// The span only views the data: the vector must hold at least kMemoryBlockSize bytes and outlive
// the call it is passed to.
std::span<const uint8_t, kMemoryBlockSize> Block(const Bytes& data) {
  return std::span<const uint8_t, kMemoryBlockSize>(data.data(), kMemoryBlockSize);
}

// Defined above kRequests because the rows copy it while they are initialised, and globals of one
// source file are initialised from top to bottom.
const Bytes kBlockData = Counting64(0x40);
// Longer than the 200 characters a scrolling text takes, so the row that uses it shows the cut.
const Bytes kLongText(250, 'x');

// One request: build writes it at the start of the buffer and returns its length, and expected
// holds the whole request, command byte first.
struct RequestCase {
  const char* name;
  std::function<uint8_t(RequestBufferArea&)> build;
  Bytes expected;
};

class Requests : public ::testing::TestWithParam<RequestCase> {};

// The builder writes exactly the bytes of the request and returns their
// count; whatever the buffer held before does not show through.
TEST_P(Requests, AreTheseBytes) {
  auto buffer = std::make_unique<RequestBufferArea>();
  // The filler is not zero, so a builder that skips its zero bytes, such as the eight that close
  // the counter presets, is caught. It also serves as the marker checked just past the end.
  buffer->fill(0xEE);
  const uint8_t length = GetParam().build(*buffer);
  EXPECT_EQ(Bytes(buffer->begin(), buffer->begin() + length), GetParam().expected);
  EXPECT_EQ(length, GetParam().expected.size());
  EXPECT_EQ((*buffer)[length], 0xEE);  // nothing written past the request
}

// Multi-byte values go low byte first except in the calibration: 258 becomes 02 01 00 00, and
// 999999999 (0x3B9AC9FF) becomes FF C9 9A 3B. The EEPROM display keeps one byte of its length, so
// 300 = 256 + 44 goes out as 44. Byte 5 of a scrolling text is the text's length plus one (3 for
// "ab", 1 for none, 201 after the cut to 200); the 21 spaces and the closing 0 are not counted. In
// the last firmware block the CRC replaces the first two data bytes, so only the 62 from offset 2
// follow.
const RequestCase kRequests[] = {
    {"SetClock",
     [](auto& r) {
       // The first three values go out in reverse, then a byte 1, then the last three in the order
       // given. Each value is sent as two decimal digits in one byte: 14 becomes 0x14 and 2024
       // becomes 0x24.
       return PutSetClock(r, {14, 7, 9, 5, 3, 2024});
     },
     {10, 0x09, 0x07, 0x14, 0x01, 0x05, 0x03, 0x24}},
    {"DisplayTextStatistics",
     [](auto& r) { return PutDisplayText(r, 1, Text("0 / 0 / 0           ")); },
     Concat({{12, 1}, Text("0 / 0 / 0           ")})},
    {"ModeOn", [](auto& r) { return PutMode(r, true); }, {25, 5, 1}},
    {"ModeOff", [](auto& r) { return PutMode(r, false); }, {25, 5, 0}},
    {"Outputs", [](auto& r) { return PutOutputs(r, '3'); }, {51, '3', 0xFF - '3'}},
    {"Confirm", [](auto& r) { return PutConfirm(r); }, {54, 1, 4, 1}},
    {"QueryWithType", [](auto& r) { return PutQuery(r, true); }, {57, 2, 4, 1}},
    {"QueryWithoutType", [](auto& r) { return PutQuery(r, false); }, {57, 2, 4, 0}},
    {"CounterPresets",
     [](auto& r) { return PutCounterPresets(r, 258, 999999999, 0x01020304); },
     {60,   0x02, 0x01, 0, 0, 0xFF, 0xC9, 0x9A, 0x3B, 0x04, 0x03,
      0x02, 0x01, 0,    0, 0, 0,    0,    0,    0,    0}},
    {"DisplayFromEepromTakesTheLengthsLowByte",
     [](auto& r) { return PutDisplayFromEeprom(r, 8, 20, 0xABCD, 300); },
     {67, 8, 20, 0xCD, 0xAB, 44}},
    {"Poll", [](auto& r) { return PutPoll(r); }, {70}},
    {"SecondPoll", [](auto& r) { return PutSecondPoll(r); }, {89}},
    {"VersionQuery", [](auto& r) { return PutVersionQuery(r); }, {99}},
    {"NvramRead", [](auto& r) { return PutNvramRead(r); }, {108, 1}},
    {"NvramWrite",
     [](auto& r) {
       // The read and the write share command 108 and differ in the second byte, 1 or 0. The text
       // starts with a 0 of its own, so the second zero expected is data.
       const std::array<uint8_t, kNvramTextLength> text = {0, 8, 219, 51, 69, 171, 81, 41};
       return PutNvramWrite(r, text);
     },
     {108, 0, 0, 8, 219, 51, 69, 171, 81, 41}},
    {"EepromPrint",
     [](auto& r) { return PutEepromPrint(r, 0x1234, 4096); },
     {115, 0x34, 0x12, 0x00, 0x10}},
    {"ScrollingText", [](auto& r) { return PutScrollingText(r, 8, 50, Text("ab")); },
     Concat({{122, 16, 0xAA, 8, 50, 3, 0}, Text("ab"), Bytes(21, ' '), {0}})},
    {"ScrollingTextEmpty", [](auto& r) { return PutScrollingText(r, 1, 10, {}); },
     Concat({{122, 16, 0xAA, 1, 10, 1, 0}, Bytes(21, ' '), {0}})},
    {"ScrollingTextTakes200Bytes", [](auto& r) { return PutScrollingText(r, 1, 10, kLongText); },
     Concat({{122, 16, 0xAA, 1, 10, 201, 0}, Bytes(200, 'x'), Bytes(21, ' '), {0}})},
    {"ScrollingTextClear", [](auto& r) { return PutScrollingTextClear(r); }, {122, 16, 0}},
    {"CalibrationMostSignificantFirst",
     [](auto& r) { return PutCalibration(r, 1000, 0x0F); },
     {122, 0, 0xAA, 0x03, 0xE8, 0x0F}},
    {"CalibrationOfTheLoopTest",
     [](auto& r) { return PutCalibration(r, 0, 0); },
     {122, 0, 170, 0, 0, 0}},
    {"KeypadConfirm", [](auto& r) { return PutKeypadConfirm(r); }, {54, 0, 4, 0}},
    {"MemoryBlockWrite", [](auto& r) { return PutMemoryBlockWrite(r, 0xFFDC, Block(kBlockData)); },
     Concat({{17, 0xDC, 0xFF}, kBlockData})},
    {"Rs232Data", [](auto& r) { return PutRs232Data(r, Text("0\r\n")); }, {85, '0', 13, 10}},
    {"Rs232DataEmpty", [](auto& r) { return PutRs232Data(r, {}); }, {85}},
    {"EnterProgramming", [](auto& r) { return PutEnterProgramming(r); }, {9}},
    {"FirmwareBlock", [](auto& r) { return PutFirmwareBlock(r, 0x1800, Block(kBlockData)); },
     Concat({{3, 0x00, 0x18}, kBlockData})},
    {"LastFirmwareBlockCarriesTheCrc",
     [](auto& r) { return PutLastFirmwareBlock(r, 0xF000, Block(kBlockData), 0x4181); },
     Concat({{3, 0x00, 0xF0, 0x81, 0x41}, Slice(kBlockData, 2, 62)})},
    {"EndProgramming", [](auto& r) { return PutEndProgramming(r); }, {6}},
};

// gtest needs the generated names to be unique within the suite, so two rows must not share one.
INSTANTIATE_TEST_SUITE_P(EachCommand, Requests, ::testing::ValuesIn(kRequests),
                         RowName<RequestCase>);

TEST(Bcd, TakesTheLastTwoDecimalDigits) {
  // 2024 keeps only 24, and -1 wraps back to 99 instead of giving a negative digit.
  const std::pair<int, uint8_t> table[] = {{0, 0x00},  {9, 0x09},    {24, 0x24},
                                           {99, 0x99}, {2024, 0x24}, {-1, 0x99}};
  for (const auto& [value, bcd] : table) EXPECT_EQ(Bcd(value), bcd) << value;
}

TEST(RequestWriter, WritesFieldsInTheirOrderAndStopsAt255Bytes) {
  auto buffer = std::make_unique<RequestBufferArea>();
  RequestWriter writer(*buffer);
  // Values too wide lose their upper bits: 0x1FF becomes 0xFF, and 0x0A0B0C becomes 0x0B0C,
  // written as 0C 0B and then as 0B 0C. The calls add 1 + 2 + 2 + 4 + 2 = 11 bytes.
  writer.Byte(0x1FF).Le16(0x0A0B0C).Be16(0x0A0B0C).Le32(0x01020304).Repeat(7, 2);
  EXPECT_EQ(writer.length(), 11);
  EXPECT_EQ(Bytes(buffer->begin(), buffer->begin() + 11),
            (Bytes{0xFF, 0x0C, 0x0B, 0x0B, 0x0C, 0x04, 0x03, 0x02, 0x01, 7, 7}));

  (*buffer)[255] = 0xEE;
  // From 11 bytes, 300 more would make 311. The writer takes 244 of them and stops at 255, the
  // largest length a uint8_t can return, so index 254 is the last one written.
  writer.Repeat(1, 300);
  EXPECT_EQ(writer.length(), 255);
  EXPECT_EQ((*buffer)[254], 1);
  EXPECT_EQ((*buffer)[255], 0xEE);
}

}  // namespace
}  // namespace volmar::testing
