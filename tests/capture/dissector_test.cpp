// The dissector on frames the console never makes: requests broken by hand
// (a bad CRC, complements that do not match, a frame cut short, a 0xAA that
// stands alone) and a capture header of another version, written with the
// console's own pcapng writer and read back with the real tshark. Each is
// marked as it should be, and no frame, cut anywhere, makes a Lua error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "link/capture/capture_format.h"
#include "link/capture/pcapng_blocks.h"
#include "link/protocol/frame_codec.h"
#include "link/protocol/requests.h"
#include "tests/support/bytes.h"
#include "tests/support/reply_frames.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tshark.h"

namespace volmar {
namespace {

using testing::Bytes;
using testing::PacketFields;

// Where a packet block holds the first byte of its packet: after the
// block's type and length, the interface, the time and both lengths.
constexpr size_t kPacketInBlock = 28;

struct Packet {
  LineRowKind kind = LineRowKind::Request;
  Bytes bytes;
  uint8_t command = 0;
  ReplyVerdict verdict = ReplyVerdict::Accepted;
  uint8_t header_version = capture::kHeaderVersion;
};

// The packets as the console writes a capture; a header version other than
// ours is put in by hand.
void WriteCapture(const std::string& path, const std::vector<Packet>& packets) {
  std::vector<uint8_t> file = capture::FileStart("dissector tests", "line", "aux");
  std::array<uint8_t, capture::kMaxPacketBlock> block{};
  for (const Packet& packet : packets) {
    const LineRow row{0, packet.kind, 1, packet.command, 1, packet.verdict, packet.bytes};
    const size_t length = capture::WritePacket(block, row, 1'797'422'400'000'000);
    ASSERT_GT(length, kPacketInBlock);
    block[kPacketInBlock] = packet.header_version;
    file.insert(file.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(length));
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// A request frame as the console sends it to address 1.
template <class Put>
Bytes Frame(Put&& put) {
  auto request = std::make_unique<RequestBufferArea>();
  FrameAreaBuffer frame{};
  const uint8_t n = put(*request);
  const size_t length = BuildFrame(*request, n, 1, frame);
  return Bytes(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(length));
}

Bytes With(Bytes bytes, size_t at, uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

Bytes Cut(const Bytes& bytes, size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
}

const std::vector<std::string> kFields = {
    "volmar.capture.version", "volmar.command", "volmar.crc.status",  "volmar.crc.bad",
    "volmar.malformed",       "volmar.verdict", "_ws.expert.message", "_ws.lua.error"};

class DissectorTest : public ::testing::Test {
 protected:
  std::vector<PacketFields> Dissect(const std::vector<Packet>& packets) {
    const std::string path = scratch.Path("odd.pcapng");
    WriteCapture(path, packets);
    const testing::TsharkRead read = testing::Tshark(path, kFields);
    EXPECT_EQ(read.exit_code, 0) << read.errors;
    EXPECT_EQ(read.errors, "");
    EXPECT_EQ(read.packets.size(), packets.size());
    return read.packets;
  }

  testing::ScratchFolder scratch;
};

const Bytes kPoll = Frame([](auto& r) { return PutPoll(r); });
// Outputs 0xAA: a payload with a doubled 0xAA, 33 AA AA 55.
const Bytes kOutputs = Frame([](auto& r) { return PutOutputs(r, 0xAA); });

struct OddRequest {
  const char* what;
  Bytes frame;
  std::string crc_status;  // empty: the CRC is not read
  std::vector<std::string> messages;
  bool malformed;
};

TEST_F(DissectorTest, RequestsTheConsoleNeverMakesAreMarkedForWhatIsWrong) {
  const std::vector<OddRequest> cases = {
      {"a poll as the console sends it", kPoll, "good", {}, false},
      {"a CRC off by one bit", With(kPoll, 6, kPoll[6] ^ 0x01), "bad", {"Bad CRC"}, false},
      {"the address complement wrong",
       With(kPoll, 2, 0xFD),
       "good",
       {"Address complement 0xFD does not match address 1 (0xFE expected)"},
       true},
      {"the length complement wrong",
       With(kPoll, 4, 0xFF),
       "good",
       {"Length complement 0xFF does not match length 1 (0xFE expected)"},
       true},
      {"no start byte", With(kPoll, 0, 0x55), "good", {"No start byte: 0x55"}, true},
      {"cut before the length", Cut(kPoll, 3), "", {"Request frame cut short"}, true},
      {"cut in the payload", Cut(kOutputs, 6), "", {"Request frame cut short"}, true},
      {"cut in the CRC", Cut(kPoll, 7), "", {"Request frame cut short"}, true},
      {"the doubled 0xAA of the payload sent once",
       Bytes{0xAA, 0x01, 0xFE, 0x03, 0xFC, 0x33, 0xAA, 0x55, kOutputs[9], kOutputs[10]},
       "",
       {"A 0xAA byte stands undoubled: the terminal drops the frame there"},
       true},
      {"a zero-length payload",
       Bytes{0xAA, 0x01, 0xFE, 0x00, 0xFF, 0x00, 0x00},
       "",
       {"No payload"},
       true},
  };
  std::vector<Packet> packets(cases.size());
  std::transform(cases.begin(), cases.end(), packets.begin(),
                 [](const OddRequest& c) { return Packet{.bytes = c.frame, .command = 70}; });
  const std::vector<PacketFields> read = Dissect(packets);
  ASSERT_EQ(read.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const PacketFields& p = read[i];
    EXPECT_EQ(p.at("volmar.crc.status"), cases[i].crc_status.empty()
                                             ? std::vector<std::string>{}
                                             : std::vector<std::string>{cases[i].crc_status});
    EXPECT_EQ(p.at("volmar.crc.bad").size(), cases[i].crc_status == "bad" ? 1u : 0u);
    EXPECT_EQ(p.at("_ws.expert.message"), cases[i].messages);
    EXPECT_EQ(p.at("volmar.malformed").size(), cases[i].malformed ? 1u : 0u);
    EXPECT_EQ(p.at("_ws.lua.error"), std::vector<std::string>{});
  }
}

TEST_F(DissectorTest, AHeaderOfAnotherVersionIsNotReadButNamed) {
  const std::vector<PacketFields> read = Dissect(
      {{.bytes = kPoll, .command = 70}, {.bytes = kPoll, .command = 70, .header_version = 2}});
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].at("volmar.capture.version"), std::vector<std::string>{"1"});
  EXPECT_EQ(read[0].at("volmar.command"), std::vector<std::string>{"70"});
  EXPECT_EQ(read[1].at("volmar.capture.version"), std::vector<std::string>{"2"});
  EXPECT_EQ(read[1].at("volmar.command"), std::vector<std::string>{});
  EXPECT_EQ(read[1].at("_ws.expert.message"),
            std::vector<std::string>{"Capture header of version 2, not 1: not read"});
  EXPECT_EQ(read[1].at("volmar.malformed").size(), 1u);
  EXPECT_EQ(read[1].at("_ws.lua.error"), std::vector<std::string>{});
}

// Every length a frame can be cut to: a request is cut short, never an
// error; a reply is judged as the console judges the same bytes.
TEST_F(DissectorTest, AFrameCutAnywhereIsMarkedAndNeverALuaError) {
  const Bytes reply = testing::ReplyFrame(
      {.status = 0, .motor = 7, .records = Bytes{0x05, 0xAA, 0x00, 0x00, 0x00, 0x0A, 0xAA}});
  std::vector<Packet> packets;
  for (size_t length = 0; length < kOutputs.size(); ++length)
    packets.push_back({.bytes = Cut(kOutputs, length), .command = 51});
  std::vector<ReplyVerdict> verdicts;
  for (size_t length = 0; length <= reply.size(); ++length) {
    ReplyAreaBuffer area{};
    std::copy(reply.begin(), reply.begin() + static_cast<ptrdiff_t>(length), area.begin());
    auto request = std::make_unique<RequestBufferArea>();
    verdicts.push_back(length == 0 ? ReplyVerdict::NoReply : JudgeReply(area, length, *request));
    packets.push_back({.kind = LineRowKind::Reply,
                       .bytes = Cut(reply, length),
                       .command = 70,
                       .verdict = verdicts.back()});
  }
  const std::vector<PacketFields> read = Dissect(packets);
  ASSERT_EQ(read.size(), packets.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("packet " + std::to_string(i + 1) + " of " +
                 std::to_string(packets[i].bytes.size()) + " bytes");
    EXPECT_EQ(read[i].at("_ws.lua.error"), std::vector<std::string>{});
    if (i < kOutputs.size()) {
      EXPECT_EQ(read[i].at("_ws.expert.message"),
                std::vector<std::string>{"Request frame cut short"});
    } else {
      EXPECT_EQ(read[i].at("volmar.verdict"),
                std::vector<std::string>{std::to_string(int(verdicts[i - kOutputs.size()]))});
    }
  }
}

// The package installs a copy where Wireshark loads it for every user,
// before the scripts named with -X lua_script: the copy named there (the
// checkout's) dissects, and says which copy it stands in for.
TEST_F(DissectorTest, ACopyLoadedBeforeGivesWayToTheOneNamedOnTheCommandLine) {
  std::string installed_text = testing::ReadWholeFile(VOLMAR_DISSECTOR);
  const std::string said = "\"Request frame cut short\"";
  ASSERT_NE(installed_text.find(said), std::string::npos);
  for (size_t at; (at = installed_text.find(said)) != std::string::npos;)
    installed_text.replace(at, said.size(), "\"cut short, said the installed copy\"");
  const std::string installed = scratch.Path("volmar50.lua");
  std::ofstream(installed) << installed_text;
  const std::string path = scratch.Path("cut.pcapng");
  WriteCapture(path, {{.bytes = Cut(kPoll, 3), .command = 70}});

  const std::string errors = scratch.Path("errors");
  int exit_code = -1;
  const std::string out = testing::RunCommand(
      "tshark -n -r '" + path + "' -X lua_script:'" + installed +
          "' -X lua_script:" VOLMAR_DISSECTOR " -T fields -e _ws.expert.message 2>'" + errors + "'",
      &exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(out, "Request frame cut short\n");
  // With the package installed, its copy is loaded first of three.
  std::vector<std::string> notes;
  std::istringstream stderr_lines(testing::ReadWholeFile(errors));
  for (std::string line; std::getline(stderr_lines, line);) {
    if (line.rfind("Running as user \"root\"", 0) != 0) notes.push_back(line);
  }
  ASSERT_FALSE(notes.empty());
  for (const std::string& line : notes)
    EXPECT_EQ(line.rfind("volmar50.lua: dissecting with ", 0), 0u) << line;
  EXPECT_EQ(notes.back(),
            "volmar50.lua: dissecting with " VOLMAR_DISSECTOR " in place of " + installed);
}

}  // namespace
}  // namespace volmar
