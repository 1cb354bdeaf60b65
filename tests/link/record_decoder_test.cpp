/*
 * Feeds hand-made records to DecodeRecords and checks the resulting device state and the fields
 * announced to the listener. The fixture's Decode places the bytes in a request buffer and passes
 * the announced length. State, buffer and listener last for the whole test, so a second call sees
 * what the first one left, and some tests reset the state in between. Much of this is about where
 * decoding stops: each record's size is taken off an 8-bit count, and the next record is read only
 * while 1 to 64 remain.
 */
#include "link/protocol/record_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/recording_listener.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

class DecodeRecordsTest : public ::testing::Test {
 protected:
  // Decodes `records` placed at byte 7, with the announced length `length`
  // (the records' own size when not given).
  void Decode(const Bytes& records, int length = -1, size_t start = 7) {
    // Only the given bytes are written; whatever an earlier call left behind them stays. The
    // caller has to keep start plus size within the buffer.
    std::copy(records.begin(), records.end(), request->begin() + static_cast<long>(start));
    // A negative length stands for the size of the records. The announced length is a single byte,
    // so values above 255 would wrap.
    const auto l = static_cast<uint8_t>(length < 0 ? records.size() : length);
    DecodeRecords(*request, l, start, state, &listener);
  }
  static std::string Text(std::string_view bytes) { return std::string(bytes); }

  std::unique_ptr<RequestBufferArea> request = std::make_unique<RequestBufferArea>();
  DeviceState state;
  testing::RecordingListener listener;
};

TEST_F(DecodeRecordsTest, NumbersAreLittleEndianAndSigned) {
  // 02 01 00 00 makes 2 + 256 = 258, and four FF bytes make -1. The inputs are a plain unsigned
  // byte, so 200 stays 200.
  Decode({5, 0x10, 0, 0, 0, 6, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0x02, 0x01, 0, 0, 10, 200});
  EXPECT_EQ(state.Counter0, 16);
  EXPECT_EQ(state.Counter1, -1);
  EXPECT_EQ(state.Encoder, 258);
  EXPECT_EQ(state.DigitalInputs, 200);
  EXPECT_EQ(listener.fields,
            (std::vector<DeviceField>{DeviceField::Counter0, DeviceField::Counter1,
                                      DeviceField::Encoder, DeviceField::DigitalInputs}));
}

TEST_F(DecodeRecordsTest, WordsLongsAndSkippedRecord) {
  // Record 13 has one data byte, here 99. It must be stepped over, or it would be read as the next
  // tag and the record 10 behind it would be lost.
  Decode({1, 0x34, 0x12, 2, 1, 0,    3, 2, 0,    4,  3,  0,  7,
          1, 2,    3,    4, 8, 0xFF, 0, 0, 0x80, 13, 99, 10, 7});
  EXPECT_EQ(state.Tag1Word, 0x1234);
  EXPECT_EQ(state.Tag2Word, 1);
  EXPECT_EQ(state.Tag3Word, 2);
  EXPECT_EQ(state.Tag4Word, 3);
  EXPECT_EQ(state.Tag7Long, 0x04030201u);
  EXPECT_EQ(state.Tag8Long, 0x800000FFu);
  EXPECT_EQ(state.DigitalInputs, 7);  // record 13's byte changed nothing
}

TEST_F(DecodeRecordsTest, KeyRecord) {
  Decode({11, 1, 200});
  EXPECT_EQ(state.KeyGroup, 1);
  EXPECT_EQ(state.KeyCode, 200);
  // The group and the code arrive in one record, and the listener is told once, under KeyCode.
  EXPECT_EQ(listener.fields, std::vector<DeviceField>{DeviceField::KeyCode});
}

TEST_F(DecodeRecordsTest, ExtendedDataTextPrefix) {
  Decode({14, 3, 'A', 0});
  // The number byte is written out as decimal text before the data: 14 characters and the record's
  // final zero make 15. View includes that zero, Shown ends before it.
  EXPECT_EQ(Text(state.ExtDataText.View()), std::string("Veritipi=3 / A\0", 15));
  EXPECT_EQ(Text(state.ExtDataText.Shown()), "Veritipi=3 / A");

  Decode({14, 12, 'A', 0});
  // Two digits make the prefix one longer, so the text has 16 bytes and the blank before the A
  // moves to index 13.
  EXPECT_EQ(state.ExtDataText.size(), 16u);
  EXPECT_EQ(state.ExtDataText[13], ' ');

  Decode({14, 255, 'x', 'y', 0});
  EXPECT_EQ(Text(state.ExtDataText.Shown()), "Veritipi=255 / xy");
}

TEST_F(DecodeRecordsTest, ExtendedDataTextKeepsFortyEightBytes) {
  Bytes records{14, 1};
  records.insert(records.end(), 50, 'z');
  records.push_back(0);
  records.push_back(10);  // consumed after the text: 53 + 2 bytes in all
  records.push_back(9);
  Decode(records, 55);
  // The prefix takes 13 of the 48 bytes, which leaves room for 35 of the 50 letters. The rest is
  // dropped but still counted as consumed, or the record 10 behind the text would not be found.
  EXPECT_EQ(state.ExtDataText.size(), 48u);
  EXPECT_EQ(state.DigitalInputs, 9);
}

TEST_F(DecodeRecordsTest, DataTextCapacityAndConsumption) {
  Bytes records{12, 2};
  records.insert(records.end(), 60, 'q');
  records.push_back(0);
  records.insert(records.end(), {10, 42});  // still decoded: 63 of 65 consumed, 2 remain
  Decode(records);
  EXPECT_EQ(state.KeyGroup, 2);
  EXPECT_EQ(state.DataText.size(), 48u);
  EXPECT_EQ(Text(state.DataText.View()), std::string(48, 'q'));
  EXPECT_EQ(state.DigitalInputs, 42);
}

TEST_F(DecodeRecordsTest, FixedTextsCopyZeroBytes) {
  // A text of fixed size is taken by its length, so zero bytes inside it are data and do not end
  // it.
  Decode({16, 0, 8, 219, 51, 0, 171, 81, 41});
  EXPECT_EQ(Text(state.NvramText.View()), std::string("\0\x08\xDB\x33\0\xAB\x51\x29", 8));
  Bytes version{32};
  for (int i = 0; i < 40; ++i) version.push_back(static_cast<uint8_t>('A' + i % 26));
  Decode(version);
  EXPECT_EQ(state.VersionText.size(), 40u);
  EXPECT_EQ(listener.fields.back(), DeviceField::VersionText);
}

// Where the decoding ends, by the remaining count: records of inputs (10),
// each 2 bytes; the inputs show the last record decoded.
struct RemainingCountCase {
  const char* name;
  Bytes area;  // the records, then what follows them in the buffer
  // The announced length, which may differ from the size of `area`; this difference is what the
  // rows test.
  uint8_t length;
  uint8_t inputs;
};

class RemainingCount : public DecodeRecordsTest,
                       public ::testing::WithParamInterface<RemainingCountCase> {};

TEST_P(RemainingCount, DecidesWhereDecodingEnds) {
  Decode(GetParam().area, GetParam().length);
  EXPECT_EQ(state.DigitalInputs, GetParam().inputs);
}

// First row: 4 - 2 - 2 = 0 ends the decoding, and inputs of 9 would mean that it ran on into the
// CRC. The other two differ by one: 66 - 2 = 64 goes on to the second record, 67 - 2 = 65 stops
// after the first.
const RemainingCountCase kRemainingCounts[] = {
    // The CRC's low byte (10) after the records would read as a tag.
    {"ReachesZeroRightBeforeACrcWhoseLowByteIsATag", {10, 1, 10, 2, 10, 9}, 4, 2},
    {"Exactly64AfterTheFirstRecordGoesOn", {10, 1, 10, 2}, 66, 2},
    {"Exactly65AfterTheFirstRecordStops", {10, 1, 10, 2}, 67, 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, RemainingCount, ::testing::ValuesIn(kRemainingCounts),
                         RowName<RemainingCountCase>);

// Records 16, 32 and 35 replace their text: the second of two replies in a
// row leaves exactly its own bytes.
struct FixedTextCase {
  const char* name;
  uint8_t tag;
  size_t size;
  std::function<std::string_view(const DeviceState&)> text;
};

class FixedText : public DecodeRecordsTest, public ::testing::WithParamInterface<FixedTextCase> {};

TEST_P(FixedText, HoldsOnlyTheLastRecord) {
  // Both records go into the same state. A text that was appended to, or only partly replaced,
  // would still show an a.
  for (const char fill : {'a', 'b'}) {
    // One byte more than the text, for the tag that takes the first place.
    Bytes record(GetParam().size + 1, static_cast<uint8_t>(fill));
    record[0] = GetParam().tag;
    Decode(record);
  }
  EXPECT_EQ(Text(GetParam().text(state)), std::string(GetParam().size, 'b'));
}

const FixedTextCase kFixedTexts[] = {
    {"NvramText16", 16, 8, [](const DeviceState& s) { return s.NvramText.View(); }},
    {"VersionText32", 32, 40, [](const DeviceState& s) { return s.VersionText.View(); }},
    {"Tag35Text", 35, 64, [](const DeviceState& s) { return s.Tag35Text.View(); }},
};
INSTANTIATE_TEST_SUITE_P(Rows, FixedText, ::testing::ValuesIn(kFixedTexts), RowName<FixedTextCase>);

TEST_F(DecodeRecordsTest, RemainingCountAboveSixtyFourStops) {
  Bytes v32(41, 'v');
  v32[0] = 32;
  Bytes v35(65, 't');
  v35[0] = 35;
  Bytes order = v32;
  order.insert(order.end(), v35.begin(), v35.end());
  Decode(order, 106);  // 106 - 41 = 65 remains: the record 35 is not decoded
  EXPECT_EQ(state.VersionText.size(), 40u);
  EXPECT_TRUE(state.Tag35Text.empty());

  state = DeviceState{};
  order = v35;
  order.insert(order.end(), v32.begin(), v32.end());
  Decode(order, 106);  // 106 - 65 = 41: both decoded
  EXPECT_EQ(state.Tag35Text.size(), 64u);
  EXPECT_EQ(state.VersionText.size(), 40u);
}

TEST_F(DecodeRecordsTest, RecordLargerThanRemainingIsDecodedThenWrapStops) {
  // The announced 2 is less than the five bytes of the first record, which is decoded in full
  // anyway. The 253 left over is above 64, so the record 10 that follows is not reached.
  Decode({5, 1, 0, 0, 0, 10, 5}, 2);  // 2 - 5 wraps to 253
  EXPECT_EQ(state.Counter0, 1);
  EXPECT_EQ(state.DigitalInputs, 0);
}

TEST_F(DecodeRecordsTest, FirstRecordAlwaysDecodedAndUnknownTagsStop) {
  Decode({10, 4}, 0);  // L = 0: 0 - 2 wraps; the first record counts all the same
  EXPECT_EQ(state.DigitalInputs, 4);
  for (const int tag : {0, 15, 17, 31, 33, 34, 36, 255}) {
    state = DeviceState{};
    // Valid records follow the unknown tag. Its size is not known, so the decoder cannot step over
    // it and has to stop; skipping just the tag byte would end with inputs of 3.
    Decode({10, 1, static_cast<uint8_t>(tag), 10, 2, 10, 3});
    EXPECT_EQ(state.DigitalInputs, 1) << "tag " << tag;
  }
}

TEST_F(DecodeRecordsTest, ALaterRecordOverwritesAnEarlierOne) {
  Decode({10, 1, 10, 2});
  EXPECT_EQ(state.DigitalInputs, 2);
}

TEST_F(DecodeRecordsTest, TextRunningToTheEndOfTheBufferStopsThere) {
  // No zero byte is left in the buffer, so only the buffer's end or the text's capacity can end a
  // text.
  request->fill('w');
  // The tag and the group byte are the last two bytes of the buffer, so the text has to come out
  // empty instead of being read from beyond it.
  Decode({12, 1}, 3, kRequestBufferSize - 2);
  EXPECT_EQ(state.DataText.size(), 0u);  // nothing left to read after the group byte
  // 58 letters lie between the number byte and the end of the buffer, more than the 35 that fit
  // behind the prefix, so the text is full at 48.
  Decode({14, 1}, 60, kRequestBufferSize - 60);
  EXPECT_EQ(state.ExtDataText.size(), 48u);
}

}  // namespace
}  // namespace volmar::testing
