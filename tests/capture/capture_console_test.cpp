// Captures of the line read back with the real tshark and our dissector: for
// every packet, field by field, what the console's own decoder and its line
// monitor make of the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/line_monitor/line_row_text.h"
#include "link/capture/capture_tap.h"
#include "link/capture/pcapng_blocks.h"
#include "link/link.h"
#include "link/monitor/line_log.h"
#include "link/protocol/command_codes.h"
#include "link/protocol/requests.h"
#include "procedures/firmware_programming.h"
#include "sim/in_memory_ports.h"
#include "sim/simulated_line.h"
#include "tests/support/procedure_fixture.h"
#include "tests/support/reply_frames.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/scripted_port.h"
#include "tests/support/tshark.h"

namespace volmar {
namespace {

using testing::Bytes;
using testing::PacketFields;

// 2026-12-16 12:00:00 UTC.
constexpr uint64_t kStartEpochUs = 1'797'422'400'000'000;

// The capture and the line monitor's log both take every row.
class BothTaps final : public LineTap {
 public:
  // Keeps references only, so both taps must outlive the calls made through it. Each call is
  // passed on unchanged to one and then the other, which keeps packet n of the capture and row n
  // of the log about the same event.
  BothTaps(LineTap& a, LineTap& b) : a_(a), b_(b) {}
  void FrameWritten(std::span<const uint8_t> frame, int attempt) override {
    a_.FrameWritten(frame, attempt);
    b_.FrameWritten(frame, attempt);
  }
  void ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) override {
    a_.ReplyRead(reply, attempt, verdict);
    b_.ReplyRead(reply, attempt, verdict);
  }
  void LeftOverDiscarded(std::span<const uint8_t> bytes) override {
    a_.LeftOverDiscarded(bytes);
    b_.LeftOverDiscarded(bytes);
  }
  void AuxWritten(std::span<const uint8_t> bytes) override {
    a_.AuxWritten(bytes);
    b_.AuxWritten(bytes);
  }
  void AuxRead(std::span<const uint8_t> bytes) override {
    a_.AuxRead(bytes);
    b_.AuxRead(bytes);
  }

 private:
  LineTap& a_;
  LineTap& b_;
};

// The main port is named first and the aux port second, which makes them interfaces 0 and 1, the
// numbers that frame.interface_id is checked against.
std::vector<uint8_t> FileStart() {
  return capture::FileStart("volmar50 tests", "com1:", "com2:");
}

// Lower case and without separators, the way tshark prints a byte field: 0xAA becomes "aa".
std::string Hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// tshark's "seconds.nanoseconds" as microseconds.
uint64_t EpochUs(const std::string& text) {
  // Takes the first six digits after the dot and drops the rest: "1797422400.000123000" gives
  // 1797422400 * 1,000,000 + 123. A text without a dot gives 0, which then fails the check against
  // the start time.
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return 0;
  return std::stoull(text.substr(0, dot)) * 1'000'000 + std::stoull(text.substr(dot + 1, 6));
}

// A field the packet lacks reads as an empty string, so a comparison with a number fails with a
// message instead of throwing.
std::string First(const PacketFields& packet, const std::string& field) {
  const auto it = packet.find(field);
  return it == packet.end() || it->second.empty() ? std::string() : it->second.front();
}

// The fields asked of tshark for the row by row comparison. A field checked there has to be listed
// here too: First would read an unlisted one as empty, and at() would throw.
const std::vector<std::string> kFields = {"volmar.kind",
                                          "volmar.direction",
                                          "volmar.port",
                                          "volmar.attempt",
                                          "volmar.exchange.address",
                                          "volmar.exchange.command",
                                          "volmar.capture.verdict",
                                          "volmar.address",
                                          "volmar.length",
                                          "volmar.command",
                                          "volmar.payload",
                                          "volmar.doubled",
                                          "volmar.crc.status",
                                          "volmar.verdict",
                                          "volmar.status",
                                          "volmar.motor",
                                          "volmar.record",
                                          "volmar.record.tag",
                                          "_ws.expert.message",
                                          "frame.interface_id",
                                          "frame.packet_flags_direction",
                                          "frame.time_epoch"};

// Two links feed one capture and one log through `both`: `sim_link` talks to a simulated terminal,
// `scripted_link` to a port that answers with bytes the test makes up. They share the clock, so a
// test can mix them and still get one sequence of rows. A test runs its exchanges first and then
// reads the capture file back with tshark.
class CaptureTest : public ::testing::Test {
 protected:
  CaptureTest() {
    sim_link.SetupMainPort(ComPort::Com1, 57600);
    sim_link.UseBaudReplyWait();
    sim_link.set_tap(&both);
    terminal.SetLively(false, clock.NowUs());
    scripted_link.SetupMainPort(ComPort::Com1, 57600);
    scripted_link.UseBaudReplyWait();
    scripted_link.set_tap(&both);
    // Taken after the scripted link's setup, because `port` must be the port that this link writes
    // to.
    port = scripted_ports.last;
  }

  // One exchange of `link` with the request `put` wrote.
  template <class Put>
  ExchangeOutcome Exchange(Link& link, Put&& put, uint8_t address = 1) {
    // `put` writes the request into the link's buffer and returns its length. The payload is
    // copied before Transact, once per exchange however many attempts follow, so that the frames
    // on the line can later be held against what was asked for.
    const uint8_t length = put(link.RequestBuffer);
    payloads_.emplace_back(link.RequestBuffer.begin(), link.RequestBuffer.begin() + length);
    return link.Transact(length, address);
  }

  // The terminal's answer to every frame the scripted link writes.
  void AnswerWith(const Bytes& reply) {
    // The reply is captured by value, so a temporary may be passed. The responder stays until the
    // next call replaces it, and it answers repeated attempts as well.
    port->responder = [reply](const Bytes&, testing::ScriptedPort& p) { p.Arrive(reply, 1000); };
  }

  // Reads the capture back and holds it against the log, row by row.
  void ExpectCaptureMatchesConsole() {
    const testing::TsharkRead read = testing::Tshark(path, kFields);
    ASSERT_EQ(read.exit_code, 0) << read.errors;
    EXPECT_EQ(read.errors, "");
    // Has to stop the test here, since the loop below uses the row numbers as indexes into the
    // packets.
    ASSERT_EQ(read.packets.size(), log.size());

    LineRowText words;
    // Counts the exchanges met so far. A request row with attempt 1 opens the next one, while a
    // repeated attempt carries the same payload and leaves the count alone.
    size_t exchange = 0;
    uint64_t first_epoch_us = 0;
    for (uint64_t n = log.first(); n < log.end(); ++n) {
      const LineRow row = *log.Row(n);
      const PacketFields& p = read.packets[n - log.first()];
      SCOPED_TRACE("packet " + std::to_string(n + 1) + ": " + words.Line(row).toStdString());
      // Enumerators are compared by their numbers, so the dissector and LineRowKind must agree on
      // the values: the filters of the firmware test rely on 0 for a request and 1 for a reply.
      EXPECT_EQ(First(p, "volmar.kind"), std::to_string(int(row.kind)));
      EXPECT_EQ(First(p, "volmar.attempt"), std::to_string(row.attempt));
      EXPECT_EQ(First(p, "volmar.exchange.address"), std::to_string(row.address));
      EXPECT_EQ(First(p, "volmar.exchange.command"), std::to_string(row.command));
      const bool aux = row.kind == LineRowKind::AuxIn || row.kind == LineRowKind::AuxOut;
      EXPECT_EQ(First(p, "volmar.port"), aux ? "1" : "0");
      EXPECT_EQ(First(p, "frame.interface_id"), aux ? "1" : "0");
      const bool sent = row.kind == LineRowKind::Request || row.kind == LineRowKind::AuxOut;
      EXPECT_EQ(First(p, "volmar.direction"), sent ? "0" : "1");
      // The packet's own flags as Wireshark reads them: 1 inbound, 2 outbound.
      EXPECT_EQ(First(p, "frame.packet_flags_direction"), sent ? "0x00000002" : "0x00000001");
      // The packets keep the rows' times to the microsecond.
      const uint64_t epoch_us = EpochUs(First(p, "frame.time_epoch"));
      // The log counts time from its first row while the capture holds epoch times, so the first
      // packet's time is subtracted. For that first row the difference is 0.
      if (n == log.first()) first_epoch_us = epoch_us;
      EXPECT_GE(first_epoch_us, kStartEpochUs);
      EXPECT_EQ(epoch_us - first_epoch_us, row.time_us);

      if (row.kind == LineRowKind::Request) {
        if (row.attempt == 1) ++exchange;
        // Guards the index below: a frame sent without this fixture's Exchange has no stored
        // payload.
        ASSERT_LE(exchange, payloads_.size());
        const Bytes& payload = payloads_[exchange - 1];
        EXPECT_EQ(First(p, "volmar.address"), std::to_string(row.bytes[1]));
        EXPECT_EQ(First(p, "volmar.length"), std::to_string(payload.size()));
        EXPECT_EQ(First(p, "volmar.command"), std::to_string(payload[0]));
        EXPECT_EQ(First(p, "volmar.payload"), Hex(payload));
        EXPECT_EQ(First(p, "volmar.crc.status"), "good");
        // A frame is its payload and 7 more bytes: the start byte, the address and the length each
        // followed by its complement, and two CRC bytes. What exceeds that was doubled: a one-byte
        // poll of 8 bytes gives 8 - 1 - 7 = 0, and a 0xAA sent twice adds 1.
        EXPECT_EQ(First(p, "volmar.doubled"),
                  std::to_string(row.bytes.size() - payload.size() - 7));
      }
      if (row.kind == LineRowKind::Reply) {
        // The packet carries a verdict in two fields, and both have to give the one that the link
        // reported to the log.
        EXPECT_EQ(First(p, "volmar.verdict"), std::to_string(int(row.verdict)));
        EXPECT_EQ(First(p, "volmar.capture.verdict"), std::to_string(int(row.verdict)));
        // Byte 3 holds the status in its low four bits and flags above them: 0x41 is status 1 with
        // a flag set. Four bytes are enough to read it, even where they are too few for an
        // accepted reply.
        if (row.bytes.size() >= 4) {
          EXPECT_EQ(First(p, "volmar.status"), std::to_string(row.bytes[3] & 0x0F));
        }
        const bool bad_crc = row.verdict == ReplyVerdict::BadCrc;
        // Only a reply with records ends in a CRC. A reply of status or motor byte alone has none,
        // so nothing is expected of the field there.
        if (row.bytes.size() >= 5 && (row.bytes[3] & kFlagRecords)) {
          EXPECT_EQ(First(p, "volmar.crc.status"), bad_crc ? "bad" : "good");
        }
        // The motor byte and the records, in the words of the line monitor.
        std::vector<std::string> said;
        // The motor byte is counted only for an accepted reply, because the flag of a damaged one
        // may itself be wrong.
        if (row.verdict == ReplyVerdict::Accepted && (row.bytes[3] & kFlagMotor))
          said.push_back("motor " + First(p, "volmar.motor"));
        for (const std::string& record : p.at("volmar.record")) said.push_back(record);
        std::string joined;
        // Joined as the monitor's cell is, with "; " between the parts and none in front: "motor
        // 7" and one record give "motor 7; " and the record's text. Without any part both sides
        // must be empty.
        for (const std::string& s : said) joined += (joined.empty() ? "" : "; ") + s;
        EXPECT_EQ(joined, words.Cell(row, LineColumn::Records, Wording::Saved).toStdString());
      }
    }
    // Catches an exchange whose request never reached the log, which the loop cannot notice as it
    // only walks the rows that are there.
    EXPECT_EQ(exchange, payloads_.size());
  }

  // Runs tshark again for the one field and gathers its distinct values over the whole capture, so
  // a test can tell that its exchanges covered every case and not just that the rows agree.
  std::set<std::string> Values(const std::string& field) {
    std::set<std::string> all;
    for (const PacketFields& p : testing::Tshark(path, {field}).packets)
      for (const std::string& v : p.at(field)) all.insert(v);
    return all;
  }

  // Members are built in the order they are declared, and later ones take references to earlier
  // ones: the clock and the line come before the ports, the ports before the links, and the path,
  // the tap and the log before `both`. Keep that order when adding a member.
  VirtualClock clock;
  sim::SimulatedLine line;
  sim::Terminal& terminal = line.AddTerminal(1);
  sim::InMemoryPorts sim_ports{clock, line};
  Link sim_link{clock, sim_ports};
  testing::ScriptedPorts scripted_ports{clock};
  Link scripted_link{clock, scripted_ports};
  testing::ScriptedPort* port = nullptr;

  testing::ScratchFolder scratch;
  std::string path = scratch.Path("line.pcapng");
  // The default Rotation is used because the whole capture has to stay in the one file at `path`,
  // the only one read back.
  capture::CaptureTap tap{
      clock, kStartEpochUs,
      std::make_unique<capture::CaptureOutput>(path, capture::Rotation{}, FileStart())};
  LineLog log{clock, 100'000};
  BothTaps both{tap, log};

 private:
  // One entry for each call of Exchange, in order. A run that drives the link by itself, such as
  // ProgramFirmware, adds none, so ExpectCaptureMatchesConsole cannot be used after it.
  std::vector<Bytes> payloads_;
};

const uint8_t kText[] = {'S', 'a', 'y', 0xFD, 0xAA, 'm', ' ', 0xDE};  // "Sayım Ş" with 0xAA
// Holds a 0xAA, a control byte and a zero in mid-text, so neither side may stop at the zero or
// show the bytes raw in a different way.
const uint8_t kNvram[kNvramTextLength] = {'A', 0xAA, 'C', 0x01, 'E', 'F', 0, 'H'};

std::array<uint8_t, kMemoryBlockSize> Block(uint8_t first) {
  std::array<uint8_t, kMemoryBlockSize> block{};
  // The cast wraps at 256. From 0x22 the ninth byte is 0x22 + 8 * 0x11 = 0xAA, so the block brings
  // a byte that has to be doubled.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(first + i * 0x11);
  return block;
}

TEST_F(CaptureTest, EveryCommandOfTheSimulatedTerminalReadsAsTheConsoleReadsIt) {
  const auto block = Block(0x22);
  Exchange(sim_link, [](auto& r) { return PutSetClock(r, {13, 45, 30, 16, 12, 2026}); });
  Exchange(sim_link, [](auto& r) { return PutDisplayText(r, 1, kText); });
  Exchange(sim_link, [](auto& r) { return PutMode(r, true); });
  Exchange(sim_link, [](auto& r) { return PutOutputs(r, 0xAA); });
  Exchange(sim_link, [](auto& r) { return PutConfirm(r); });
  Exchange(sim_link, [](auto& r) { return PutQuery(r, true); });
  // Counters whose bytes are 0xAA: the poll's records double them.
  Exchange(sim_link, [](auto& r) { return PutCounterPresets(r, 0xFFFFFFFF, 0xAAAA, 0xAA); });
  Exchange(sim_link, [](auto& r) { return PutDisplayFromEeprom(r, 2, 3, 0x1234, 20); });
  Exchange(sim_link, [](auto& r) { return PutPoll(r); });
  terminal.PressKey(200);
  Exchange(sim_link, [](auto& r) { return PutKeypadConfirm(r); });
  Exchange(sim_link, [](auto& r) { return PutSecondPoll(r); });
  Exchange(sim_link, [](auto& r) { return PutVersionQuery(r); });
  Exchange(sim_link, [](auto& r) { return PutNvramWrite(r, std::span(kNvram)); });
  Exchange(sim_link, [](auto& r) { return PutNvramRead(r); });
  Exchange(sim_link, [](auto& r) { return PutEepromPrint(r, 0x10, 16); });
  Exchange(sim_link, [](auto& r) { return PutScrollingText(r, 1, 5, kText); });
  Exchange(sim_link, [](auto& r) { return PutScrollingTextClear(r); });
  Exchange(sim_link, [](auto& r) { return PutCalibration(r, 0x1234, 0x0B); });
  Exchange(sim_link, [&](auto& r) { return PutMemoryBlockWrite(r, 0x0100, block); });
  Exchange(sim_link, [](auto& r) { return PutRs232Data(r, kText); });
  Exchange(sim_link, [](auto& r) { return PutEnterProgramming(r); });
  Exchange(sim_link, [&](auto& r) { return PutFirmwareBlock(r, 0x1800, block); });
  Exchange(sim_link, [&](auto& r) { return PutLastFirmwareBlock(r, 0xF000, block, 0xAA55); });
  Exchange(sim_link, [](auto& r) { return PutEndProgramming(r); });
  // Faults: a wrong CRC, a reply cut short (its rest is left over and
  // thrown away before the next frame), no start byte, garbage, silence.
  terminal.faults().wrong_crc.Times(1);
  Exchange(sim_link, [](auto& r) { return PutPoll(r); });
  terminal.faults().split_answer.Times(1);
  terminal.faults().split_gap_ms = 200;
  Exchange(sim_link, [](auto& r) { return PutPoll(r); });
  terminal.faults().wrong_start_byte.Times(1);
  terminal.faults().garbage.Times(1);
  Exchange(sim_link, [](auto& r) { return PutPoll(r); });
  terminal.faults().no_answer.Times(3);
  Exchange(sim_link, [](auto& r) { return PutPoll(r); });
  // Only terminal 1 is on the line, so this address gets no answer. It also puts the value of the
  // start byte into the address byte.
  Exchange(
      sim_link, [](auto& r) { return PutPoll(r); }, 0xAA);
  // Four bytes, too few to be a reply.
  AnswerWith(Bytes{0xAA, 0x01, 0xFE, 0x00});
  Exchange(scripted_link, [](auto& r) { return PutPoll(r); });

  ExpectCaptureMatchesConsole();
  std::set<std::string> expected_commands;
  // Built from the command names, so a newly named code fails this test until an exchange above
  // sends it. The counter is an int because a uint8_t would wrap at 255 and the loop would not
  // end.
  for (int code = 0; code < 256; ++code)
    if (std::string(command::Name(static_cast<uint8_t>(code))) != "unknown")
      expected_commands.insert(std::to_string(code));
  EXPECT_EQ(Values("volmar.command"), expected_commands);
  // Accepted is 0. Each of the five verdicts must turn up at least once, so the faults above
  // cannot be dropped one by one without a replacement.
  EXPECT_EQ(Values("volmar.verdict"), (std::set<std::string>{"0", "1", "2", "3", "4"}));
}

TEST_F(CaptureTest, EveryRecordTagReadsAsTheConsoleReadsIt) {
  const Bytes text35(64, 'x');
  // Four tags with two value bytes and two with four: 4 * 3 + 2 * 5 = 22 bytes. The values sit at
  // the edges, such as all bits set or the top bit alone, where a signed and an unsigned reading
  // differ.
  Bytes all{0x01, 0x34, 0x12, 0x02, 0xAA, 0xAA, 0x03, 0xFF, 0xFF, 0x04, 0x00,
            0x80, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x01, 0x00, 0x00, 0x80};
  const std::vector<Bytes> areas = {
      all,
      {0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0x10, 0, 0, 0, 0x09, 0x00, 0x00, 0x00, 0x80},
      {0x0A, 0xAA, 0x0B, 0x01, 0xC8, 0x0D, 0x77, 0x0A, 0x05},
      {0x0C, 0x02, 'd', 0xF0, 0x1B, 'a', 0x00, 0x0E, 0x03, 'A', 0x00},
      {0x0E, 0x0C, 'A', 0x00},
      {0x10, 'N', 'V', 0xAA, 0x00, 'R', 'A', 'M', '!'},
      {0x20, 'Q', 'T', 'N', ' ', 'V', '1', '0', 0xDD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
       0,    0,   0,   0,   0,   0,   0,   0,   0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Bytes& records : areas) {
    // The motor byte goes along with every area, so the joining of motor and records is checked
    // each time.
    AnswerWith(testing::ReplyFrame({.status = 0, .motor = 7, .records = records}));
    Exchange(scripted_link, [](auto& r) { return PutPoll(r); });
  }
  // The tag 0x23 and its 64 characters make a record area of 65 bytes.
  Bytes with35{0x23};
  with35.insert(with35.end(), text35.begin(), text35.end());
  AnswerWith(testing::ReplyFrame({.status = 9, .records = with35}));
  Exchange(scripted_link, [](auto& r) { return PutPoll(r); });
  // Status only, a motor byte alone, an empty record area.
  AnswerWith(Bytes{0xAA, 0x00, 0x00, 0x08, 0x00});
  Exchange(scripted_link, [](auto& r) { return PutPoll(r); });
  AnswerWith(Bytes{0xAA, 0x00, 0x00, 0x41, 0x00, 0x07});
  Exchange(scripted_link, [](auto& r) { return PutPoll(r); });
  // 0x80 flags a record area, 0x00 and 0xFF give its length 0 and the complement, and the two CRC
  // bytes still follow.
  AnswerWith(Bytes{0xAA, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00});
  Exchange(scripted_link, [](auto& r) { return PutPoll(r); });
  // A record area cut short: the missing bytes read 0 and the CRC fails.
  const Bytes whole = testing::ReplyFrame({.records = Bytes{0x05, 0x10, 0, 0, 0}});
  // Cuts the record's last byte and both CRC bytes. That record byte was 0 anyway, so it is the
  // lost CRC that spoils the reply.
  AnswerWith(Bytes(whole.begin(), whole.end() - 3));
  Exchange(scripted_link, [](auto& r) { return PutPoll(r); });

  ExpectCaptureMatchesConsole();
  // The tags print in decimal: 0x10, 0x20 and 0x23 are 16, 32 and 35. A tag added to the areas has
  // to be added here.
  EXPECT_EQ(Values("volmar.record.tag"),
            (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                                   "13", "14", "16", "32", "35"}));
}

TEST_F(CaptureTest, AFirmwareRunOpensWithAllItsBlocksAndTheirReplies) {
  testing::ScriptedOperator op;
  op.files.push_back(scratch.MakeFile("image.qtn", testing::Counting(65536, 7)));
  ASSERT_EQ(ProgramFirmware(sim_link, op).outcome, ProcedureOutcome::Passed);

  const testing::TsharkRead blocks =
      testing::Tshark(path, {"volmar.memory.address", "volmar.crc.status"},
                      "volmar.kind == 0 && volmar.command == 3");
  ASSERT_EQ(blocks.exit_code, 0) << blocks.errors;
  // The blocks run from 0x1800 to 0xF000 in steps of 64: (0xF000 - 0x1800) / 64 = 864 steps, so
  // 865 blocks. A repeated attempt would be a packet of its own, so the exact count also shows
  // that no block was sent twice.
  ASSERT_EQ(blocks.packets.size(), 865u);
  for (size_t i = 0; i < blocks.packets.size(); ++i) {
    char address[8];
    std::snprintf(address, sizeof address, "0x%04zx", 0x1800 + 64 * i);
    EXPECT_EQ(First(blocks.packets[i], "volmar.memory.address"), address);
    EXPECT_EQ(First(blocks.packets[i], "volmar.crc.status"), "good");
  }
  // These replies carry no command byte of their own, so they are picked by the command of their
  // exchange. With verdict 0 only accepted ones count, one for each block.
  const testing::TsharkRead replies =
      testing::Tshark(path, {"volmar.status"},
                      "volmar.kind == 1 && volmar.exchange.command == 3 && volmar.verdict == 0");
  EXPECT_EQ(replies.packets.size(), 865u);
  // Without a filter, every row of the run must be a packet, including those before and after the
  // blocks.
  EXPECT_EQ(testing::Tshark(path, {"volmar.kind"}).packets.size(), log.size());
}

}  // namespace
}  // namespace volmar
