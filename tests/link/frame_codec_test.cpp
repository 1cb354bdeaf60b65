/*
 * Drives the frame codec in both directions over plain byte areas, with no port involved. A
 * request payload placed at the start of the request area becomes a wire frame, and the request
 * area itself is rewritten on the way. A reply is first checked and then unpacked, and both steps
 * write into that same request area, so what stands in it depends on which ran last. Each test
 * takes a fresh set of areas, so nothing carries over from one to the next.
 */
#include "link/protocol/frame_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/reply_frames.h"

namespace volmar::testing {
namespace {

// The three areas the codec works on, zeroed at construction. Both helpers copy into them from the
// start, as the codec reads them from byte 0.
struct Areas {
  RequestBufferArea request{};
  FrameAreaBuffer frame{};
  ReplyAreaBuffer reply{};

  // Returns only the bytes BuildFrame reports as its length, so the rest of the frame area cannot
  // upset a comparison. The payload size must fit one byte, hence 255 at most.
  Bytes Frame(const Bytes& payload, uint8_t address) {
    std::copy(payload.begin(), payload.end(), request.begin());
    const size_t length = BuildFrame(request, static_cast<uint8_t>(payload.size()), address, frame);
    return Bytes(frame.begin(), frame.begin() + static_cast<long>(length));
  }
  size_t Receive(const Bytes& bytes) {
    // Clearing first keeps the tail of an earlier, longer reply from being read as part of this
    // one.
    reply.fill(0);
    std::copy(bytes.begin(),
              bytes.begin() + static_cast<long>(std::min(bytes.size(), reply.size())),
              reply.begin());
    // The received count is cut to the reply area's size, just as the copy above is.
    return std::min(bytes.size(), reply.size());
  }
};

struct FrameCase {
  const char* name;
  Bytes payload;
  uint8_t address;
  Bytes frame;
};

class BuildFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BuildFrameTest, FrameOnTheWire) {
  const auto areas = std::make_unique<Areas>();
  EXPECT_EQ(areas->Frame(GetParam().payload, GetParam().address), GetParam().frame);
}

// A frame is 0xAA, the address and its complement, the length and its complement, the payload,
// then the CRC with its low byte first. Poll and AddressAA end in the same 81 F2 because the CRC
// covers the payload alone. For payload 0x98 the CRC is 0xAA01, sent as 01 AA AA.
INSTANTIATE_TEST_SUITE_P(
    Examples, BuildFrameTest,
    ::testing::Values(
        FrameCase{"Poll", {0x46}, 1, {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2}},
        // Header bytes are never doubled, even an address of 0xAA.
        FrameCase{"AddressAA", {0x46}, 0xAA, {0xAA, 0xAA, 0x55, 0x01, 0xFE, 0x46, 0x81, 0xF2}},
        // A CRC byte of 0xAA is doubled like a payload byte.
        FrameCase{"CrcAA", {0x98}, 1, {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x98, 0x01, 0xAA, 0xAA}},
        FrameCase{"LengthAA", Bytes(0xAA, 0x00), 0,
                  [] {
                    Bytes f{0xAA, 0x00, 0xFF, 0xAA, 0x55};
                    // 170 zero payload bytes: the count 0xAA appears once in the header,
                    // undoubled.
                    f.insert(f.end(), 0xAA, 0x00);
                    f.push_back(0);  // CRC of zero bytes is 0
                    f.push_back(0);
                    return f;
                  }()}),
    [](const auto& row) { return row.param.name; });

TEST(BuildFrame, PayloadAaAddsOneByteNotToTheLength) {
  const auto areas = std::make_unique<Areas>();
  const Bytes frame = areas->Frame({0x0C, 0xAA, 0x01}, 7);
  EXPECT_EQ(frame[3], 3);
  // Five header and two CRC bytes, three of payload, and one for the doubled 0xAA; the length byte
  // above still says 3.
  EXPECT_EQ(frame.size(), 7u + 3u + 1u);
  EXPECT_EQ(frame[6], 0xAA);
  EXPECT_EQ(frame[7], 0xAA);
}

TEST(BuildFrame, LongFrameIsBuiltWhole) {
  // 255 bytes of 0xAA: every payload byte is doubled; the frame runs past 255.
  const auto areas = std::make_unique<Areas>();
  const Bytes frame = areas->Frame(Bytes(255, 0xAA), 1);
  // The payload has been moved up by five, to bytes 5 to 259, so its CRC stands at 260 and 261.
  // Each CRC byte that happens to be 0xAA adds one more to the frame.
  size_t crc_extra = (areas->request[260] == 0xAA) + (areas->request[261] == 0xAA);
  EXPECT_EQ(frame.size(), 5u + 2 * 255u + 2u + crc_extra);
}

TEST(BuildFrame, LeavesRequestMovedUpWithItsCrc) {
  const auto areas = std::make_unique<Areas>();
  areas->request.fill(0x11);
  areas->Frame({0x46}, 1);
  // Byte 0 keeps the old 0x46, bytes 1 to 4 are untouched filler, the moved payload is at 5, its
  // CRC at 6 and 7, and byte 8 shows that nothing is written past it.
  EXPECT_EQ((Bytes{areas->request.begin(), areas->request.begin() + 9}),
            (Bytes{0x46, 0x11, 0x11, 0x11, 0x11, 0x46, 0x81, 0xF2, 0x11}));
}

struct ReplyCase {
  const char* name;
  Bytes reply;
  bool accepted;
};

class CheckReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(CheckReplyTest, Verdict) {
  const auto areas = std::make_unique<Areas>();
  const size_t r = areas->Receive(GetParam().reply);
  EXPECT_EQ(CheckReply(areas->reply, r, areas->request), GetParam().accepted);
}

// Only the low four bits of flags are passed on. The record and motor bits follow from the other
// arguments, so 0x80 or 0xC0 in a call merely repeats them.
Bytes WithRecords(uint8_t flags, const Bytes& records, bool motor = false, int corrupt = -1) {
  return testing::ReplyFrame({.status = static_cast<uint8_t>(flags & 0x0F),
                              .motor = motor ? std::optional<uint8_t>(7) : std::nullopt,
                              .records = records,
                              .corrupt_index = corrupt});
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CheckReplyTest,
    ::testing::Values(
        ReplyCase{"FiveBytesNoRecords", {0xAA, 0, 0, 0, 0}, true},
        ReplyCase{"FourBytes", {0xAA, 0, 0, 0}, false},
        ReplyCase{"WrongStartByte", {0xAB, 0, 0, 0, 0}, false},
        ReplyCase{"ZeroStartByte", {0x00, 0xAA, 0, 0, 0, 0}, false},
        ReplyCase{"RecordsWithGoodCrc", WithRecords(0x80, {5, 0x10, 0, 0, 0}), true},
        ReplyCase{"RecordsWithBadCrc", WithRecords(0x80, {5, 0x10, 0, 0, 0}, false, 5), false},
        ReplyCase{"RecordCorrupted", WithRecords(0x80, {5, 0x10, 0, 0, 0}, false, 1), false},
        ReplyCase{"MotorAndRecords", WithRecords(0xC0, {10, 3}, true), true},
        ReplyCase{"DoubledAaInRecords", WithRecords(0x80, {10, 0xAA, 11, 0xAA, 0xAA}), true},
        ReplyCase{"RecordsCutShort",
                  [] {
                    Bytes b = WithRecords(0x80, {5, 0x10, 0x20, 0x30, 0x40});
                    // The length in the header stays as it was while three bytes are missing from
                    // the end, so the check must go by the count received.
                    b.resize(b.size() - 3);
                    return b;
                  }(),
                  false},
        // L = 0 is accepted only with a CRC of 0 0.
        ReplyCase{"EmptyRecordArea", {0xAA, 0, 0, 0x80, 0, 0, 0, 0, 0}, true},
        ReplyCase{"EmptyRecordAreaBadCrc", {0xAA, 0, 0, 0x80, 0, 0, 0, 1, 0}, false}),
    [](const auto& row) { return row.param.name; });

TEST(UnpackReply, FiveByteReplyWritesOnlyTheFlags) {
  const auto areas = std::make_unique<Areas>();
  areas->request.fill(0x55);
  const size_t r = areas->Receive({0xAA, 0, 0, 0, 0});
  UnpackReply(areas->reply, r, areas->request);
  EXPECT_EQ(areas->request[3], 0);
  // Filler left at 4 and 5 shows that a reply without records stops after the flags.
  EXPECT_EQ(areas->request[4], 0x55);
  EXPECT_EQ(areas->request[5], 0x55);
}

TEST(UnpackReply, RecordsLandAtSevenOrEightDestuffed) {
  const auto areas = std::make_unique<Areas>();
  const Bytes reply = WithRecords(0xC0, {10, 0xAA, 13, 1}, true);
  const size_t r = areas->Receive(reply);
  // This call is more than a guard: it also fills the request area that the next line looks at.
  ASSERT_TRUE(CheckReply(areas->reply, r, areas->request));
  // The checked record area and its CRC stand in bytes 0..L+1 first.
  EXPECT_EQ(areas->request[1], 0xAA);
  UnpackReply(areas->reply, r, areas->request);
  EXPECT_EQ(areas->request[3], 0xC0);
  EXPECT_EQ(areas->request[5], 7);  // motor byte
  EXPECT_EQ(areas->request[6], 4);  // L
  // The motor byte pushes the records from 7 to 8. The 0xAA that was sent twice is back to one.
  EXPECT_EQ((Bytes{areas->request.begin() + 8, areas->request.begin() + 12}),
            (Bytes{10, 0xAA, 13, 1}));
  // One doubled byte shrinks the data: the last position written reads 0.
  EXPECT_EQ(areas->request[r - 1], 0);
}

}  // namespace
}  // namespace volmar::testing
