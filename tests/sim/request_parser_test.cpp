// Framing on the terminal's side: which request frames it hears, and the
// reply frames it sends as the console's reply checks judge them.
#include <gtest/gtest.h>

#include <vector>

#include "link/protocol/frame_codec.h"
#include "sim/reply_frame.h"
#include "sim/request_parser.h"

namespace volmar::sim {
namespace {

struct ParsedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // The frames the terminal should hear, in order: address then payload.
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> frames;
  // How many frames were begun and then dropped. Noise before a start byte does not count.
  size_t broken;
};

// Feeds the bytes one at a time, as a line delivers them, and after each takes out every frame
// that is ready. The parser belongs to the caller, who can then read its count of broken frames.
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Parse(const std::vector<uint8_t>& bytes,
                                                            RequestParser& parser) {
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> frames;
  ParsedFrame frame;
  for (uint8_t byte : bytes) {
    parser.Feed(byte);
    while (parser.TakeFrame(frame)) frames.emplace_back(frame.address, frame.payload);
  }
  return frames;
}

TEST(RequestParser, HearsValidFramesAndDropsBrokenOnes) {
  // Only payload and CRC bytes of 0xAA are doubled, while address and length stand once. Payload
  // 0x98 has the CRC 0xAA01, sent as 0x01, 0xAA, 0xAA. A single 0xAA in the payload therefore
  // cannot be data: it ends the frame as broken and starts a new one, which is how the poll is
  // found inside the frame that claims nine bytes.
  const std::vector<ParsedCase> cases = {
      {"poll", {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2}, {{1, {70}}}, 0},
      {"address 0xAA not doubled",
       {0xAA, 0xAA, 0x55, 0x01, 0xFE, 0x46, 0x81, 0xF2},
       {{170, {70}}},
       0},
      {"CRC byte 0xAA doubled",
       {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x98, 0x01, 0xAA, 0xAA},
       {{1, {0x98}}},
       0},
      {"noise before a frame",
       {0x00, 0x13, 0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2},
       {{1, {70}}},
       0},
      {"wrong address complement", {0xAA, 0x01, 0xFD, 0x01, 0xFE, 0x46, 0x81, 0xF2}, {}, 1},
      {"wrong length complement", {0xAA, 0x01, 0xFE, 0x01, 0xFF, 0x46, 0x81, 0xF2}, {}, 1},
      {"wrong CRC", {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF3}, {}, 1},
      {"lone 0xAA starts the next frame",
       {0xAA, 0x01, 0xFE, 0x02, 0xFD, 0x46, 0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2},
       {{1, {70}}},
       1},
      {"frame cut short, then a whole one",
       {0xAA, 0x02, 0xFD, 0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2},
       {{1, {70}}},
       1},
      {"a frame inside a frame that claims to be longer",
       {0xAA, 0x05, 0xFA, 0x09, 0xF6, 0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2},
       {{1, {70}}},
       1},
  };
  for (const ParsedCase& c : cases) {
    // A new parser for each row, so that neither a half-read frame nor the count carries over.
    RequestParser parser;
    EXPECT_EQ(Parse(c.bytes, parser), c.frames) << c.name;
    EXPECT_EQ(parser.broken_frames(), c.broken) << c.name;
  }
}

TEST(RequestParser, UndoublesPayloadBytesOfTheConsolesFrames) {
  RequestBufferArea request{};
  FrameAreaBuffer frame{};
  // Holds 0xAA both alone and as a pair. The pair must come back as two bytes, though on the line
  // it is four.
  const std::vector<uint8_t> payload = {122, 16, 0xAA, 1, 0xAA, 0xAA, 0};
  std::copy(payload.begin(), payload.end(), request.begin());
  const size_t length = BuildFrame(request, static_cast<uint8_t>(payload.size()), 0xAA, frame);

  RequestParser parser;
  // The frame buffer has a fixed size, so only the bytes BuildFrame reported are fed.
  const auto frames = Parse({frame.begin(), frame.begin() + static_cast<long>(length)}, parser);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].first, 0xAA);
  EXPECT_EQ(frames[0].second, payload);
}

TEST(ReplyFrame, HeaderAsItStandsRecordsDoubled) {
  // With no motor value and no records the reply is five bytes and carries no CRC.
  EXPECT_EQ(EncodeReply(1, Reply{}), (std::vector<uint8_t>{0xAA, 0x01, 0xFE, 0x00, 0xFF}));
  // Status 1 with a motor value gives 0x41: 0x40 says that a motor byte follows, and the low bits
  // are the status. 0xBE is its complement.
  EXPECT_EQ(EncodeReply(0, Reply{1, 7, {}, false}),
            (std::vector<uint8_t>{0xAA, 0x00, 0xFF, 0x41, 0xBE, 0x07}));
  // Motor 0xAA, L and the address stand once; the record byte 0xAA is doubled.
  const std::vector<uint8_t> encoded = EncodeReply(0xAA, Reply{0, 0xAA, {10, 0xAA}, false});
  // 0xC0 is 0x80 for records plus 0x40 for the motor byte, with status 0. The length is 2 because
  // the doubled byte counts once.
  const std::vector<uint8_t> head = {0xAA, 0xAA, 0x55, 0xC0, 0x3F, 0xAA,
                                     0x02, 0xFD, 10,   0xAA, 0xAA};
  // Only the start is compared; the CRC follows it and is not checked here.
  EXPECT_TRUE(std::equal(head.begin(), head.end(), encoded.begin()));
}

TEST(ReplyFrame, TheConsoleAcceptsItAndFindsTheRecords) {
  // The motor byte moves the records along by one, so the console must find them in both places.
  // Its value, 0xAA, must not be taken for half of a doubled byte.
  for (const bool motor : {false, true}) {
    Reply reply{3, std::nullopt, {5, 0xAA, 0xAA, 0, 0, 10, 0xAA}, false};
    if (motor) reply.motor = 0xAA;
    const std::vector<uint8_t> encoded = EncodeReply(9, reply);
    ReplyAreaBuffer area{};
    std::copy(encoded.begin(), encoded.end(), area.begin());
    RequestBufferArea buffer{};
    ASSERT_TRUE(CheckReply(area, encoded.size(), buffer)) << motor;
    // CheckReply has put the records into the buffer with the doubling removed, so they equal the
    // ones the reply was built from.
    EXPECT_TRUE(std::equal(reply.records.begin(), reply.records.end(), buffer.begin()));

    // A CRC error is caught.
    const std::vector<uint8_t> spoiled = EncodeReply(9, reply, 0x0101);
    std::copy(spoiled.begin(), spoiled.end(), area.begin());
    EXPECT_FALSE(CheckReply(area, spoiled.size(), buffer)) << motor;
  }
}

}  // namespace
}  // namespace volmar::sim
