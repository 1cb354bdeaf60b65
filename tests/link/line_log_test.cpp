// The line's record: what the exchange tells its tap, row by row, and the
// ring that keeps the last rows within its bound.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>

#include "link/link.h"
#include "link/monitor/line_log.h"
#include "tests/support/recording_listener.h"
#include "tests/support/reply_frames.h"
#include "tests/support/scripted_port.h"

namespace volmar {
namespace {

using testing::Bytes;
using testing::ReplyFrame;

// A Link runs its exchange over a scripted port on a virtual clock with a LineLog set as its tap,
// and the rows the log holds are compared, in order, with the rows expected. Poll drives one
// exchange, the port's responder decides which attempts get bytes back, and Rows reads the log
// into Seen values. Other tests cover auxiliary traffic, a device that goes and returns, and the
// time origin. The last ones write to a LineLog directly to check its bound, its row numbers and
// the bytes it keeps across wraps.
const Bytes kPollFrame{0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2};
// The reply that ends an exchange: the tests which arrive it expect no further attempt after it.
const Bytes kAccepted = ReplyFrame({.status = 0, .records = Bytes{0x0A, 0x05}});

// What a row says, bytes copied out, for comparing whole lists.
struct Seen {
  LineRowKind kind;
  int attempt;
  ReplyVerdict verdict;
  Bytes bytes;
  // These defaults fit the request Poll sends, so only rows outside an exchange, left-over bytes
  // and auxiliary traffic, have to spell out 0 and 0.
  uint8_t address = 1;
  uint8_t command = 70;
  // Compares each field, but Seen has no time, so row times are checked only in the tests that
  // read time_us themselves.
  bool operator==(const Seen&) const = default;
};

// The numbers go through int because a uint8_t would print as a character and a scoped enum would
// not print at all. Hex is switched off after each byte, as the setting would otherwise stay on
// the stream.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  out << "{kind " << int(s.kind) << ", attempt " << s.attempt << ", verdict " << int(s.verdict)
      << ", address " << int(s.address) << ", command " << int(s.command) << ", bytes";
  for (uint8_t b : s.bytes) out << ' ' << std::hex << int(b) << std::dec;
  return out << '}';
}

// Attempts count from 1. A request has no verdict of its own, and its row is expected to hold
// Accepted; the left-over and auxiliary rows do the same.
Seen Request(int attempt) {
  return {LineRowKind::Request, attempt, ReplyVerdict::Accepted, kPollFrame};
}
Seen Reply(int attempt, ReplyVerdict verdict, const Bytes& bytes) {
  return {LineRowKind::Reply, attempt, verdict, bytes};
}

// One poll: the reply goes to the attempts listed in answered, the others stay silent, and rows is
// the complete log expected afterwards.
struct TapCase {
  const char* name;
  std::vector<int> answered;  // attempts that get `reply`
  Bytes reply;
  std::vector<Seen> rows;
};

class LineTapTest : public ::testing::TestWithParam<TapCase> {
 protected:
  // The port must be set up before ports.last can be read, and the tap goes in last, so nothing
  // done during set-up can reach the log.
  LineTapTest() {
    link->SetupMainPort(ComPort::Com1, 57600);
    // At 57600 this gives the 50 ms wait that TimeCountsFromTheFirstRowAndAgainAfterAClear
    // measures between request and reply rows.
    link->UseBaudReplyWait();
    port = ports.last;
    link->set_tap(&log);
  }
  // Row numbers run on and are not indexes from 0, so the walk goes from first() to end(); each
  // number in that range holds a row, which is why the result is dereferenced unchecked.
  std::vector<Seen> Rows() const {
    std::vector<Seen> out;
    for (uint64_t n = log.first(); n < log.end(); ++n) {
      const LineRow row = *log.Row(n);
      out.push_back({row.kind, row.attempt, row.verdict, Bytes(row.bytes.begin(), row.bytes.end()),
                     row.address, row.command});
    }
    return out;
  }
  // The command byte is written before each exchange; 70 is the 0x46 seen in kPollFrame.
  void Poll() {
    link->RequestBuffer[0] = 70;
    link->Transact(1, 1);
  }

  // The clock is declared first because the ports, the link and the log are all constructed with
  // it.
  VirtualClock clock;
  testing::ScriptedPorts ports{clock};
  testing::RecordingListener listener;
  std::unique_ptr<Link> link = std::make_unique<Link>(clock, ports, &listener);
  // Kept apart from ports.last, which moves on to the auxiliary port once a test opens one.
  testing::ScriptedPort* port = nullptr;
  // A hundred rows is far above the nine the longest fixture test makes, so no row is dropped
  // here.
  LineLog log{clock, 100};
};

TEST_P(LineTapTest, EachAttemptShowsItsFrameAndWhatCameBack) {
  const TapCase& c = GetParam();
  // The responder runs on each write, when the frame is already in written, so the size is the
  // number of the current attempt: 1 for the first. The row is captured by reference, which holds
  // because the parameter outlives the test body.
  port->responder = [&c](const Bytes&, testing::ScriptedPort& p) {
    const int attempt = static_cast<int>(p.written.size());
    if (std::find(c.answered.begin(), c.answered.end(), attempt) != c.answered.end())
      p.Arrive(c.reply, 1000);
  };
  Poll();
  EXPECT_EQ(Rows(), c.rows);
}

// Five bytes, so it is long enough; only the first byte, not 0xAA, is wrong.
const Bytes kNoStart{0x55, 0x00, 0x00, 0x00, 0x00};
// Starts correctly with 0xAA but is one byte short of the five a reply needs.
const Bytes kFour{0xAA, 0x00, 0x00, 0x00};
const Bytes kBadCrc = ReplyFrame({.records = Bytes{0x0A, 0x05}, .corrupt_index = 2});

// A reply that is not accepted is followed by another attempt, up to three, and each attempt
// leaves a request row and a reply row, even when nothing came. FewerThanFiveBytes, for example,
// answers attempts 1 and 2 and expects TooShort, TooShort, NoReply: six rows. In the bad CRC row
// only attempt 1 is answered, so two silent attempts follow it.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, LineTapTest,
    ::testing::Values(TapCase{"Accepted",
                              {1},
                              kAccepted,
                              {Request(1), Reply(1, ReplyVerdict::Accepted, kAccepted)}},
                      TapCase{"NoReply",
                              {},
                              {},
                              {Request(1), Reply(1, ReplyVerdict::NoReply, {}), Request(2),
                               Reply(2, ReplyVerdict::NoReply, {}), Request(3),
                               Reply(3, ReplyVerdict::NoReply, {})}},
                      TapCase{"AcceptedAtTheThirdAttempt",
                              {3},
                              kAccepted,
                              {Request(1), Reply(1, ReplyVerdict::NoReply, {}), Request(2),
                               Reply(2, ReplyVerdict::NoReply, {}), Request(3),
                               Reply(3, ReplyVerdict::Accepted, kAccepted)}},
                      TapCase{"NoStartByte",
                              {1, 2, 3},
                              kNoStart,
                              {Request(1), Reply(1, ReplyVerdict::NoStartByte, kNoStart),
                               Request(2), Reply(2, ReplyVerdict::NoStartByte, kNoStart),
                               Request(3), Reply(3, ReplyVerdict::NoStartByte, kNoStart)}},
                      TapCase{"FewerThanFiveBytes",
                              {1, 2},
                              kFour,
                              {Request(1), Reply(1, ReplyVerdict::TooShort, kFour), Request(2),
                               Reply(2, ReplyVerdict::TooShort, kFour), Request(3),
                               Reply(3, ReplyVerdict::NoReply, {})}},
                      TapCase{"BadCrcThenAccepted",
                              {1},
                              kBadCrc,
                              {Request(1), Reply(1, ReplyVerdict::BadCrc, kBadCrc), Request(2),
                               Reply(2, ReplyVerdict::NoReply, {}), Request(3),
                               Reply(3, ReplyVerdict::NoReply, {})}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LineTapTest, BytesLeftOverBeforeAFrameAreShownAsThrownAway) {
  // These arrive before any request is sent, so they cannot belong to a reply. Their row comes
  // ahead of the request and carries attempt, address and command 0.
  port->Arrive({0x01, 0x02, 0x03});
  clock.AdvanceUs(1000);
  port->responder = [](const Bytes&, testing::ScriptedPort& p) { p.Arrive(kAccepted, 1000); };
  Poll();
  EXPECT_EQ(Rows(),
            (std::vector<Seen>{{LineRowKind::LeftOver, 0, ReplyVerdict::Accepted, {1, 2, 3}, 0, 0},
                               Request(1),
                               Reply(1, ReplyVerdict::Accepted, kAccepted)}));
}

TEST_F(LineTapTest, ARowBeyondTheReplyAreaIsLeftForTheNextDrain) {
  Bytes long_reply = kAccepted;
  // The complete frame stays at the front and 0x11 fills the rest up to 130 bytes, two more than
  // the 128 a reply row takes.
  long_reply.resize(130, 0x11);
  port->responder = [&](const Bytes&, testing::ScriptedPort& p) { p.Arrive(long_reply, 1000); };
  Poll();
  // The second poll gets no answer, so it makes all three attempts.
  port->responder = nullptr;
  link->ReplyWait = 0;
  Poll();
  const std::vector<Seen> rows = Rows();
  // Two rows for the first poll, one for the two bytes left over, and six for three silent
  // attempts. Being an assertion, it also guards the indexing below.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[1].bytes, Bytes(long_reply.begin(), long_reply.begin() + 128));
  EXPECT_EQ(rows[2], (Seen{LineRowKind::LeftOver, 0, ReplyVerdict::Accepted, {0x11, 0x11}, 0, 0}));
}

TEST_F(LineTapTest, AuxiliaryTrafficIsShownBothWays) {
  ASSERT_TRUE(link->SetupAuxPort(ComPort::Com1).ok());
  testing::ScriptedPort* aux = ports.last;
  // Goes through the link's AuxPort, as does the read below, since that is where the tap sees the
  // traffic.
  link->AuxPort->Write(Bytes{'0', 13, 10}.data(), 3);
  aux->Arrive({1, 2, 3, 4});
  clock.AdvanceUs(10'000);
  // Room for eight, but the row must hold just the four bytes the read returned.
  uint8_t got[8];
  ASSERT_EQ(link->AuxPort->Read(got, sizeof got), 4);
  EXPECT_EQ(Rows(), (std::vector<Seen>{
                        {LineRowKind::AuxOut, 0, ReplyVerdict::Accepted, {'0', 13, 10}, 0, 0},
                        {LineRowKind::AuxIn, 0, ReplyVerdict::Accepted, {1, 2, 3, 4}, 0, 0}}));
}

// A device that can be unplugged, and its provider, which finds it again.
class UnpluggablePort final : public Port {
 public:
  // All answers follow the one status in lost, so a test unplugs the port by setting it; until
  // then it is a silent line that accepts each write.
  PortStatus Configure(uint32_t) override { return lost; }
  size_t Waiting() override { return 0; }
  // Nothing to read is 0, while a lost device is -1, so silence and loss stay distinct.
  long Read(uint8_t*, size_t) override { return lost.ok() ? 0 : -1; }
  PortStatus Write(const uint8_t*, size_t) override { return lost; }
  PortStatus Lost() const override { return lost; }
  PortStatus lost;
};

class UnpluggablePorts final : public PortProvider {
 public:
  // Ignores the name asked for: there is one device, and plugged alone decides whether it opens.
  OpenedPort Open(std::string_view) override {
    if (!plugged) return {nullptr, {PortError::Missing, ENOENT}, "/dev/ttyUSB0", {}};
    auto port = std::make_unique<UnpluggablePort>();
    // Taken before the move below, after which the local pointer is empty.
    last = port.get();
    // The reopen function calls Open again, so it succeeds only while plugged is true. It captures
    // this, so the provider has to outlive whoever holds the function.
    return {std::move(port), {}, "/dev/ttyUSB0", [this] { return Open("com1:"); }};
  }
  bool plugged = true;
  UnpluggablePort* last = nullptr;
};

TEST(LineTapDevices, TheDeviceGoingAndComingBackAreRowsOfTheirOwn) {
  VirtualClock clock;
  UnpluggablePorts ports;
  Link link(clock, ports);
  LineLog log(clock, 16);
  link.set_tap(&log);
  ASSERT_TRUE(link.SetupMainPort(ComPort::Com2, 57600).ok());
  const auto poll = [&link] {
    link.RequestBuffer[0] = 70;
    link.Transact(1, 1);
  };

  // The port the link already holds reports the loss, and with plugged false no reopening can
  // succeed, so this poll meets a device that is really away.
  ports.last->lost = {PortError::Gone, EIO};
  ports.plugged = false;
  poll();
  clock.AdvanceUs(1'000'000);
  ports.plugged = true;
  poll();

  std::vector<std::string> rows;
  for (uint64_t n = log.first(); n < log.end(); ++n) {
    const LineRow row = *log.Row(n);
    // Polls leave request and reply rows too; only the rows about the device matter here.
    if (row.kind == LineRowKind::Request || row.kind == LineRowKind::Reply) continue;
    // For these rows the bytes are the device's path as text, and the port is the one the link was
    // set up on, com2:.
    rows.push_back(std::to_string(int(row.kind)) + ' ' + PortName(row.port) + ' ' +
                   std::string(row.bytes.begin(), row.bytes.end()));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      std::to_string(int(LineRowKind::DeviceGone)) + " com2: /dev/ttyUSB0",
                      std::to_string(int(LineRowKind::DeviceBack)) + " com2: /dev/ttyUSB0"}));
}

TEST_F(LineTapTest, WithoutATapTheExchangeTellsNoOne) {
  link->set_tap(nullptr);
  Poll();
  EXPECT_EQ(log.end(), 0u);
  // The exchange itself is unchanged without a tap: the silent port still gets three attempts.
  EXPECT_EQ(port->written.size(), 3u);
}

TEST_F(LineTapTest, TimeCountsFromTheFirstRowAndAgainAfterAClear) {
  // Moves the clock well away from zero, so a first row at 0 proves that time counts from that row
  // and not from the clock's start.
  clock.AdvanceUs(5'000'000);
  port->responder = [](const Bytes&, testing::ScriptedPort& p) { p.Arrive(kAccepted, 1000); };
  Poll();
  // The frame leaves (8 bytes at 57600), then the 50 ms reply wait.
  EXPECT_EQ(log.Row(0)->time_us, 0u);
  EXPECT_EQ(log.Row(1)->time_us, 50'000u);
  log.Clear();
  clock.AdvanceUs(1'000'000);
  Poll();
  // Clear empties the log but does not restart the numbering: rows 0 and 1 are gone and the next
  // is 2. Cleared rows do not count as dropped.
  EXPECT_EQ(log.first(), 2u);
  EXPECT_EQ(log.Row(2)->time_us, 0u);
  EXPECT_EQ(log.Row(3)->time_us, 50'000u);
  EXPECT_EQ(log.dropped(), 0u);
}

// The wall clock is read once, at the origin; the rows count from it on the
// link's clock, and a Clear reads it again with the next row.
TEST(LineLogWallClock, TheOriginTakesTheWallClockOnce) {
  // Static so that the lambda can reach it without a capture.
  static uint64_t wall_us = 0;
  wall_us = 1'798'848'000'000'000;  // 2027-01-01 00:00 UTC
  VirtualClock clock;
  // Each reading adds one, so a reading too many would show up in the origin.
  LineLog log(clock, 8, [] { return wall_us++; });
  EXPECT_FALSE(log.origin_epoch_us());
  log.AuxWritten(Bytes{1});
  clock.AdvanceUs(2'500);
  log.AuxWritten(Bytes{2});
  EXPECT_EQ(log.origin_epoch_us(), 1'798'848'000'000'000u);
  EXPECT_EQ(log.Row(1)->time_us, 2'500u);
  log.Clear();
  EXPECT_FALSE(log.origin_epoch_us());
  log.AuxWritten(Bytes{3});
  // One more than the first origin: the two rows before the Clear took a single reading between
  // them.
  EXPECT_EQ(log.origin_epoch_us(), 1'798'848'000'000'001u);
}

TEST(LineLogBound, TheOldestRowsMakeRoomAndCountAsDropped) {
  VirtualClock clock;
  LineLog log(clock, 4);
  // Each row's bytes repeat its number, so a row kept under the wrong number would show. Six rows
  // into room for four drops 0 and 1 and keeps 2 to 5.
  for (uint8_t i = 0; i < 6; ++i) log.AuxWritten(Bytes{i, i});
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(log.first(), 2u);
  EXPECT_EQ(log.end(), 6u);
  EXPECT_EQ(log.dropped(), 2u);
  // Both sides of the range give no row: 1 has been dropped and 6 is not written yet.
  EXPECT_FALSE(log.Row(1));
  EXPECT_FALSE(log.Row(6));
  for (uint8_t i = 2; i < 6; ++i) {
    const LineRow row = *log.Row(i);
    EXPECT_EQ(Bytes(row.bytes.begin(), row.bytes.end()), (Bytes{i, i}));
  }
}

// Rows of every size, the largest and empty ones among them, wrap around the
// byte area many times: each row the log still holds reads back as written.
TEST(LineLogBound, RowsOfMixedSizesReadBackWholeAcrossWraps) {
  VirtualClock clock;
  LineLog log(clock, 5);
  // A fixed seed gives the same sizes and bytes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::deque<Bytes> held;
  for (int n = 0; n < 5000; ++n) {
    // About a quarter of the rows are empty and a quarter the largest allowed; the rest take any
    // size from 0 to the maximum.
    const size_t choice = random() % 4;
    const size_t size = choice == 0   ? 0
                        : choice == 1 ? LineLog::kMaxRowBytes
                                      : random() % (LineLog::kMaxRowBytes + 1);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    log.AuxRead(bytes);
    // A plain copy of what the log should hold, trimmed from the front to the log's size so that
    // held[0] matches log.first().
    held.push_back(bytes);
    while (held.size() > log.size()) held.pop_front();
    // An empty row counts like any other, and five rows must fit even when all are the largest:
    // the byte area may not push rows out early.
    ASSERT_EQ(log.size(), std::min<size_t>(n + 1, 5)) << n;
    // All held rows are read after each write, since a write that wraps could damage an older row
    // and not the new one.
    for (size_t i = 0; i < held.size(); ++i) {
      const LineRow row = *log.Row(log.first() + i);
      ASSERT_EQ(Bytes(row.bytes.begin(), row.bytes.end()), held[i]) << n << " " << i;
    }
  }
  EXPECT_EQ(log.dropped(), 5000u - 5u);
}

}  // namespace
}  // namespace volmar
