// Each fault a terminal can make, and what the console's exchange makes of it.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/link_seam.h"
#include "tests/support/row_name.h"
#include "tests/support/sim_fixture.h"

namespace volmar::testing {
namespace {

struct FaultCase {
  const char* name;
  // Sets up the terminal's faults just before the exchange. Always() makes a fault hit every
  // answer, Times(n) only the next n, which is how a row lets a later attempt succeed.
  std::function<void(sim::Faults&)> inject;
  Bytes request;
  bool accepted;
  int attempts;  // frames written for the one exchange
};

// The parameterized suite derives from this fixture too, so the rows and the single tests start
// from the same terminal settings.
class Faults : public SimFixture {
 protected:
  Faults() { terminal.SetLively(false, clock.NowUs()); }
};

const FaultCase kFaultCases[] = {
    {"no fault", [](auto&) {}, {70}, true, 1},
    {"no answer", [](auto& f) { f.no_answer.Always(); }, {70}, false, 3},
    {"no answer twice", [](auto& f) { f.no_answer.Times(2); }, {70}, true, 3},
    // Arrives after the second attempt's drain: taken as its reply.
    {"late answer taken by the next attempt",
     [](auto& f) {
       f.late_answer.Times(1);
       // The reply wait is 50 ms, so the first attempt has given up by then. The second waits
       // until about 101 ms, and 60 ms falls inside that.
       f.late_answer_ms = 60;
     },
     {70},
     true,
     2},
    // Arrives after the exchange: thrown away by the next exchange's drain.
    {"late answer after the exchange",
     [](auto& f) {
       f.late_answer.Times(1);
       // The second attempt is over by about 101 ms and gets its own prompt answer, because the
       // fault applies once. The first answer then comes in with nobody waiting.
       f.late_answer_ms = 120;
     },
     {70},
     true,
     2},
    {"always too late",
     [](auto& f) {
       f.late_answer.Always();
       // Three attempts end after about 154 ms, so even the answer to the first one misses the
       // whole exchange.
       f.late_answer_ms = 200;
     },
     {70},
     false,
     3},
    {"late, but within the reply wait",
     [](auto& f) {
       f.late_answer.Always();
       f.late_answer_ms = 20;
     },
     {70},
     true,
     1},
    {"two pieces, second after the read",
     [](auto& f) {
       f.split_answer.Always();
       // The gap outlasts all three attempts, so no attempt can be completed by the second piece
       // of an earlier answer.
       f.split_gap_ms = 200;
     },
     {70},
     false,
     3},
    {"two pieces, both in time",
     [](auto& f) {
       f.split_answer.Always();
       f.split_gap_ms = 5;
     },
     {70},
     true,
     1},
    {"two pieces without records: too short",
     [](auto& f) {
       f.split_answer.Always();
       // Same gap as above, but this request's reply has no records, so the check that fails is
       // the one on the bare header.
       f.split_gap_ms = 200;
     },
     {12, 1, 'x'},
     false,
     3},
    {"wrong CRC", [](auto& f) { f.wrong_crc.Always(); }, {70}, false, 3},
    {"wrong CRC on a reply without records",
     [](auto& f) { f.wrong_crc.Always(); },
     {12, 1, 'x'},
     false,
     3},
    {"wrong CRC once", [](auto& f) { f.wrong_crc.Times(1); }, {99}, true, 2},
    {"wrong start byte", [](auto& f) { f.wrong_start_byte.Always(); }, {70}, false, 3},
    {"garbage", [](auto& f) { f.garbage.Always(); }, {70}, false, 3},
    {"more than 128 bytes: the first 128 are judged",
     [](auto& f) { f.oversize.Always(); },
     {70},
     true,
     1},
};

// Joins the fixture with the table row, so GetParam() and the simulated terminal are both at hand
// in one test body.
class EachFault : public Faults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EachFault, GivesTheExchangeItsOutcome) {
  const FaultCase& c = GetParam();
  c.inject(terminal.faults());
  Send(c.request);
  EXPECT_EQ(!link.LinkFailed, c.accepted);
  EXPECT_EQ(link.LinkCounters.TPS, c.attempts);
  // TPS counts the frames written and HPS the attempts that failed. Accepted at the second attempt
  // gives 2 and 1, while giving up after three gives 3 and 3.
  EXPECT_EQ(link.LinkCounters.HPS, c.attempts - (c.accepted ? 1 : 0));
  EXPECT_EQ(listener.status, c.accepted ? "Tamam" : "iletişim hatası");

  // Whatever the fault left on the line is drained: a sound exchange follows.
  terminal.faults() = {};
  // Longer than the longest delay in the table, 200 ms, so every late byte has come in before the
  // next exchange starts and its drain can remove it.
  clock.SleepMs(300);
  // Cleared so that the count of 1 below belongs to the second exchange alone.
  link.LinkCounters = {};
  Send({70});
  EXPECT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.LinkCounters.TPS, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, EachFault, ::testing::ValuesIn(kFaultCases), RowName<FaultCase>);

TEST_F(Faults, NoAnswerCostsThreeReplyWaits) {
  terminal.faults().no_answer.Always();
  const uint64_t start = clock.NowUs();
  Send({70});
  // The poll is eight bytes on the line: start byte, address and length each with its complement,
  // the command and two CRC bytes.
  const uint64_t frame_us = 8 * ByteTimeUs(57600);
  // Each attempt costs the time to write the frame plus the full 50 ms wait. Time is virtual, so
  // the sum can be compared exactly.
  EXPECT_EQ(clock.NowUs() - start, 3 * (50'000 + frame_us));
  EXPECT_EQ(line.Requests().size(), 3u);  // the line heard all three
}

TEST_F(Faults, OversizeLeftoverFallsToTheNextDrain) {
  terminal.faults().oversize.Times(1);
  Send({70});
  ASSERT_FALSE(link.LinkFailed);
  // The oversize answer is 160 bytes and the exchange reads no more than 128, which leaves 32 in
  // the port.
  EXPECT_EQ(LinkSeam::MainPort(link)->Waiting(), 160u - 128u);
  Send({99});
  EXPECT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.DeviceState.VersionText.View(), terminal.state().version);
}

TEST_F(Faults, StatusOverrideForACommandOrOneBlock) {
  // The fields used are the command, the block address, the status to answer and how often.
  // Without an address, as in the polls' override, every request of that command matches.
  sim::StatusOverride block_64{17, uint16_t{0x0040}, 3, {}};
  block_64.count.Times(1);
  sim::StatusOverride polls{70, std::nullopt, 9, {}};
  polls.count.Always();
  terminal.faults().status_overrides = {block_64, polls};

  Bytes block0 = {17, 0x00, 0x00};
  block0.resize(67, 0x11);
  // The address goes low byte first, so 0x40, 0x00 is block 0x0040. With 64 data bytes the request
  // is 67 bytes long.
  Bytes block64 = {17, 0x40, 0x00};
  block64.resize(67, 0x22);

  // Same command but another block, so it is answered normally and does not use up the single
  // count of the override.
  Send(block0);
  EXPECT_EQ(link.StatusCode, 0);
  Send(block64);
  EXPECT_EQ(link.StatusCode, 3);
  EXPECT_EQ(listener.status, "EEPROM Yazma Hatası");
  EXPECT_EQ(terminal.state().eeprom[0x40], 0xFF);  // refused, not written
  // The override's one use is spent, so the same request now succeeds and the data is written.
  Send(block64);
  EXPECT_EQ(link.StatusCode, 0);
  EXPECT_EQ(terminal.state().eeprom[0x40], 0x22);

  for (int i = 0; i < 2; ++i) {
    Send({70});
    // A status other than 0 is still a sound reply: the link has not failed, only the command was
    // refused.
    EXPECT_FALSE(link.LinkFailed);
    EXPECT_EQ(link.StatusCode, 9);
    EXPECT_EQ(listener.status, "ACK HATASI");
  }
  Send({89});
  EXPECT_EQ(link.StatusCode, 0);
}

TEST_F(Faults, SetupModeAnswersStatusOneAndStillReportsAKey) {
  terminal.faults().setup_mode = true;
  Send({108, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(link.StatusCode, 1);
  EXPECT_EQ(listener.status, "Setup Modu");
  // The request's first data byte is 1, so a 0 here shows that nothing was stored.
  EXPECT_EQ(terminal.state().nvram[0], 0);

  terminal.PressKey(200);
  Send({70});
  EXPECT_EQ(link.StatusCode, 1);
  EXPECT_EQ(link.DeviceState.KeyCode, 200);
}

TEST_F(Faults, KeyRecordOnTheConfirmReply) {
  terminal.faults().key_in_confirm_reply = true;
  Send({54, 0, 4, 0});
  // No key was pressed, so the fault supplies key 200 itself. Once a real key is queued, that one
  // is reported and taken off the queue.
  EXPECT_EQ(link.DeviceState.KeyCode, 200);
  terminal.PressKey(49);
  Send({54, 0, 4, 0});
  EXPECT_EQ(link.DeviceState.KeyCode, 49);
  EXPECT_EQ(terminal.queued_keys(), 0u);
}

TEST_F(Faults, LineNoiseSpoilsEveryReplyAndNeverHoldsTheConsole) {
  line.SetNoise(500, clock.NowUs());
  Send({70});
  EXPECT_TRUE(link.LinkFailed);
  // Constant noise must not keep the exchange reading for ever: it ends after the usual three
  // attempts.
  EXPECT_EQ(link.LinkCounters.TPS, 3);
  line.SetNoise(0, clock.NowUs());
  clock.SleepMs(10);
  Send({70});
  EXPECT_FALSE(link.LinkFailed);
}

}  // namespace
}  // namespace volmar::testing
