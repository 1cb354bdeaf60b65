/*
 * Exercises the link's request and reply exchange, and the port setup before it, against a
 * scripted port and a virtual clock, so waits take no real time. A test installs a responder that
 * queues reply bytes for a later moment, then calls Poll. Transact drains old input, writes the
 * frame, waits, and reads and judges what has arrived, with up to three attempts. The tests then
 * compare the returned outcome, the counters, the device state and the listener. A port must be
 * set up and a reply wait chosen before an exchange can succeed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "link/link.h"
#include "tests/support/link_seam.h"
#include "tests/support/recording_listener.h"
#include "tests/support/reply_frames.h"
#include "tests/support/row_name.h"
#include "tests/support/scripted_port.h"

namespace volmar {
// Outcomes as "verdict 4, status 0, attempts 3" in failure messages.
inline void PrintTo(const ExchangeOutcome& outcome, std::ostream* out) {
  *out << "verdict " << static_cast<int>(outcome.verdict) << ", status " << int{outcome.status}
       << ", attempts " << int{outcome.attempts};
}
}  // namespace volmar

namespace volmar::testing {
namespace {

// The frame Transact makes of the poll command: 0x46 is the command 70, and the last two bytes are
// the CRC. Each 0x01 in the header is followed by its complement 0xFE.
const Bytes kPollFrame{0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2};

// Opens the main port at 57600 for each test and offers helpers to script the replies and run one
// poll.
class TransactTest : public ::testing::Test {
 protected:
  TransactTest() {
    EXPECT_TRUE(link->SetupMainPort(ComPort::Com1, 57600).ok());
    // Setup leaves ReplyWait at 0. Without this call each attempt would read before its reply
    // could arrive, and the exchanges would fail.
    link->UseBaudReplyWait();
    // Taken only after the setup, because ports.last is the port opened most recently.
    port = ports.last;
  }

  // The next `n` frames written are answered with `reply`, after `delay_us`.
  void AnswerWith(const Bytes& reply, uint64_t delay_us = 1000) {
    // The reply is captured by value because the responder runs later, during Poll. It stays
    // installed until replaced, so retries and later polls get the same answer.
    port->responder = [reply, delay_us](const Bytes&, testing::ScriptedPort& p) {
      p.Arrive(reply, delay_us);
    };
  }
  // Answers only the attempts whose number (1, 2, 3 ...) is listed.
  void AnswerAttempts(std::vector<int> attempts, const Bytes& reply) {
    // The frame being answered is already in p.written, so the first attempt sees size 1. The
    // count runs on across polls: a second exchange continues from there unless written is
    // cleared.
    port->responder = [this, attempts, reply](const Bytes&, testing::ScriptedPort& p) {
      if (std::find(attempts.begin(), attempts.end(), static_cast<int>(p.written.size())) !=
          attempts.end())
        p.Arrive(reply, 1000);
    };
  }
  ExchangeOutcome Poll() {
    // The command must be set again for every poll, because Transact builds the frame in this same
    // buffer and moves the command up to byte 5.
    link->RequestBuffer[0] = 70;
    return link->Transact(1, 1);
  }

  // The order of the members matters: link holds on to the clock, the ports and the listener, so
  // it is declared after them and destroyed before them.
  VirtualClock clock;
  testing::ScriptedPorts ports{clock};
  testing::RecordingListener listener;
  std::unique_ptr<Link> link = std::make_unique<Link>(clock, ports, &listener);
  // Not owned here; it points to the port the link opened and must not be used after the link is
  // gone.
  testing::ScriptedPort* port = nullptr;
};

TEST_F(TransactTest, NoReplyAtAll) {
  // A value other than 0, so the check below can tell that a failed exchange leaves the last
  // status code alone.
  link->StatusCode = 2;
  const uint64_t start = clock.NowUs();
  Poll();
  EXPECT_EQ(port->written, std::vector<Bytes>(3, kPollFrame));
  EXPECT_EQ(link->LinkCounters.PS, 1);
  EXPECT_EQ(link->LinkCounters.TPS, 3);
  EXPECT_EQ(link->LinkCounters.HPS, 3);
  EXPECT_TRUE(link->LinkFailed);
  EXPECT_EQ(link->StatusCode, 2);
  // The text comes from the failure, not from the status code, which is still 2 and would read
  // "Parametre Hatası".
  EXPECT_EQ(listener.status, "iletişim hatası");
  EXPECT_FALSE(listener.motor);
  // Three reply waits plus the line time of three 8-byte frames at 57600.
  EXPECT_EQ(clock.NowUs() - start, 3 * (50'000 + 8 * ByteTimeUs(57600)));
  // The request no longer stands at byte 0; its frame payload and CRC moved up.
  EXPECT_EQ(link->RequestBuffer[5], 0x46);
  EXPECT_EQ(link->RequestBuffer[6], 0x81);
  EXPECT_EQ(link->RequestBuffer[7], 0xF2);
}

// answered lists the attempts that get a reply. With {2}, the first attempt fails and the second
// is accepted: two frames, one failure, and the link has not failed.
struct AttemptCase {
  std::vector<int> answered;
  int tps, hps;
  bool failed;
};

class AttemptArithmetic : public TransactTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(AttemptArithmetic, CountersFollowTheAttempts) {
  // The reply is the shortest valid one, a five-byte header with status 0, so only the attempts
  // make a difference.
  AnswerAttempts(GetParam().answered, ReplyFrame({}));
  Poll();
  EXPECT_EQ(link->LinkCounters.PS, 1);
  EXPECT_EQ(link->LinkCounters.TPS, GetParam().tps);
  EXPECT_EQ(link->LinkCounters.HPS, GetParam().hps);
  EXPECT_EQ(link->LinkFailed, GetParam().failed);
  EXPECT_EQ(port->written.size(), static_cast<size_t>(GetParam().tps));
}

INSTANTIATE_TEST_SUITE_P(Attempts, AttemptArithmetic,
                         ::testing::Values(AttemptCase{{1}, 1, 0, false},
                                           AttemptCase{{2}, 2, 1, false},
                                           AttemptCase{{3}, 3, 2, false},
                                           AttemptCase{{}, 3, 3, true}));

struct StatusCase {
  uint8_t status;
  const char* text;
};

class StatusTexts : public TransactTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTexts, AcceptedReplyShowsItsStatus) {
  AnswerWith(ReplyFrame({.status = GetParam().status}));
  Poll();
  EXPECT_FALSE(link->LinkFailed);
  EXPECT_EQ(link->StatusCode, GetParam().status);
  EXPECT_EQ(listener.status, GetParam().text);
}

// Codes 0 to 7 have a text each; 8, 12 and 15 stand for the higher codes, which share one.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, StatusTexts,
    ::testing::Values(StatusCase{0, "Tamam"}, StatusCase{1, "Setup Modu"},
                      StatusCase{2, "Parametre Hatası"}, StatusCase{3, "EEPROM Yazma Hatası"},
                      StatusCase{4, "Tanımsız Komut"}, StatusCase{5, "Gerçeklenemez İstek"},
                      StatusCase{6, "Kalibrasyon Hatası"}, StatusCase{7, "NVRAM Yazma Hatası"},
                      StatusCase{8, "ACK HATASI"}, StatusCase{12, "ACK HATASI"},
                      StatusCase{15, "ACK HATASI"}));

TEST_F(TransactTest, MotorByteWithoutRecords) {
  // Written out by hand: bytes 1 and 2 are zero, and byte 4 is not the complement of the flags,
  // yet the reply is accepted, so these bytes do not decide the verdict. Flags 0x41 are the motor
  // bit 0x40 plus status 1.
  AnswerWith({0xAA, 0x00, 0x00, 0x41, 0x00, 0x07});
  Poll();
  EXPECT_EQ(link->StatusCode, 1);
  EXPECT_EQ(listener.status, "Setup Modu");
  EXPECT_EQ(listener.motor, 7);
  EXPECT_TRUE(listener.fields.empty());
}

TEST_F(TransactTest, MotorByteShiftsTheRecords) {
  // The motor byte equals the start byte but is not doubled, since doubling applies only to
  // records and CRC. Were it read as a doubled pair or left out of the offset, the counter after
  // it would be wrong. Record 5 carries its value low byte first: 10 00 00 00 is 16.
  AnswerWith(ReplyFrame({.motor = 0xAA, .records = Bytes{5, 0x10, 0, 0, 0}}));
  Poll();
  EXPECT_EQ(listener.motor, 0xAA);
  EXPECT_EQ(link->DeviceState.Counter0, 16);
}

TEST_F(TransactTest, RejectedRepliesAreRetried) {
  const Bytes good = ReplyFrame({.records = Bytes{10, 9}});
  // One reply for each rejection: a wrong start byte, four bytes where the header needs five, and
  // a flipped CRC byte.
  for (const Bytes& bad : {Bytes{0xAB, 0, 0, 0, 0}, Bytes{0xAA, 0, 0, 0},
                           ReplyFrame({.records = Bytes{10, 9}, .corrupt_index = 2})}) {
    // Cleared so that size 1 again means the first attempt of this round.
    port->written.clear();
    // Captures the loop variable by reference, which holds only because Poll runs within the same
    // round.
    port->responder = [&](const Bytes&, testing::ScriptedPort& p) {
      p.Arrive(p.written.size() == 1 ? bad : good, 1000);
    };
    Poll();
    EXPECT_EQ(port->written.size(), 2u);
    EXPECT_FALSE(link->LinkFailed);
  }
  EXPECT_EQ(link->DeviceState.DigitalInputs, 9);
}

TEST_F(TransactTest, FailedExchangeKeepsEarlierValues) {
  AnswerWith(ReplyFrame({.status = 0, .motor = 9, .records = Bytes{10, 5}}));
  Poll();
  // Without a responder nothing answers, so this exchange fails after one that filled the values.
  port->responder = nullptr;
  Poll();
  EXPECT_EQ(link->StatusCode, 0);
  EXPECT_EQ(listener.motor, 9);
  EXPECT_EQ(link->DeviceState.DigitalInputs, 5);
  EXPECT_EQ(listener.status, "iletişim hatası");
}

struct StaleCase {
  const char* name;
  Bytes stale;  // left over from earlier exchanges
};

class StaleBytes : public TransactTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleBytes, AreAllDrainedBeforeTheWrite) {
  port->Arrive(GetParam().stale);
  // Moves the clock on so that the old bytes are already waiting when the exchange starts.
  clock.SleepMs(100);
  AnswerWith(ReplyFrame({.records = Bytes{10, 2}}));
  Poll();
  EXPECT_EQ(port->written.size(), 1u);  // the first attempt's reply is judged
  // The stale reply reports 1 and the fresh one 2, so the value shows which of them was read.
  EXPECT_EQ(link->DeviceState.DigitalInputs, 2);
  EXPECT_EQ(port->Waiting(), 0u);
}

// Draining 300 bytes takes three reads of 128 (128 + 128 + 44); a single read would leave 172
// bytes ahead of the reply.
const StaleCase kStale[] = {
    {"AReply", ReplyFrame({.records = Bytes{10, 1}})},
    {"MoreThanOneReadOf128Takes", Bytes(300, 0xAA)},
};
INSTANTIATE_TEST_SUITE_P(Rows, StaleBytes, ::testing::ValuesIn(kStale), RowName<StaleCase>);

TEST_F(TransactTest, LateReplyIsTakenByTheNextAttemptWhicheverFrameItAnswers) {
  // Each frame is answered 60 ms later, past the 50 ms wait; the answer to
  // frame k reports inputs k.
  port->responder = [](const Bytes&, testing::ScriptedPort& p) {
    // The first frame's answer arrives at 60 ms. The first wait has ended by then and the second
    // frame is out, so the second read, at about 103 ms, finds it. The second answer arrives only
    // after that read.
    p.Arrive(ReplyFrame({.records = Bytes{10, static_cast<uint8_t>(p.written.size())}}), 60'000);
  };
  Poll();
  EXPECT_FALSE(link->LinkFailed);
  EXPECT_EQ(link->LinkCounters.TPS, 2);
  EXPECT_EQ(link->LinkCounters.HPS, 1);
  EXPECT_EQ(link->DeviceState.DigitalInputs, 1);  // the first frame's answer

  // The second frame's answer comes after the read: the next exchange drains it.
  clock.SleepMs(100);
  // With nobody answering, only the leftover second reply could make this exchange succeed. Inputs
  // still at 1 show it was discarded, not taken.
  port->responder = nullptr;
  Poll();
  EXPECT_TRUE(link->LinkFailed);
  EXPECT_EQ(link->DeviceState.DigitalInputs, 1);
}

TEST_F(TransactTest, OnlyTheFirst128WaitingBytesAreJudged) {
  Bytes reply = ReplyFrame({.records = Bytes{10, 6}});
  // The valid reply stands at the front and filler follows, so the first 128 bytes hold all that
  // is needed and 72 are left over.
  reply.resize(200, 0x55);
  // Only the first frame is answered, so the second poll adds nothing and the final count shows
  // the drain alone.
  port->responder = [&](const Bytes&, testing::ScriptedPort& p) {
    if (p.written.size() == 1) p.Arrive(reply, 1000);
  };
  Poll();
  EXPECT_FALSE(link->LinkFailed);
  EXPECT_EQ(port->Waiting(), 200u - 128u);
  Poll();  // the rest is drained before the next frame goes out
  EXPECT_EQ(port->Waiting(), 0u);
}

// What an exchange returns: the accepted reply's status, or the last
// attempt's rejection, with the attempts it took.
struct OutcomeCase {
  const char* name;
  std::vector<Bytes> replies;  // one per attempt; empty: no reply
  ExchangeOutcome outcome;
};

class ExchangeOutcomes : public TransactTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ExchangeOutcomes, AreReturned) {
  const std::vector<Bytes> replies = GetParam().replies;
  port->responder = [replies](const Bytes&, testing::ScriptedPort& p) {
    const size_t attempt = p.written.size();
    // Attempts count from 1, the list from 0. An empty entry, or an attempt past the end of the
    // list, gets no reply.
    if (attempt <= replies.size() && !replies[attempt - 1].empty())
      p.Arrive(replies[attempt - 1], 1000);
  };
  const ExchangeOutcome outcome = Poll();
  EXPECT_EQ(outcome, GetParam().outcome);
  EXPECT_EQ(outcome.accepted(), !link->LinkFailed);
  // Compared only on success: a failed exchange returns status 0 but leaves StatusCode at its
  // earlier value.
  if (outcome.accepted()) {
    EXPECT_EQ(outcome.status, link->StatusCode);
  }
}

const Bytes kNoStart{0xAB, 0, 0, 0, 0};
const Bytes kShort{0xAA, 0, 0, 0};
// Index 2 is the first byte after the two record bytes, so the CRC is damaged and the records stay
// intact. Like the two above, it is defined before kOutcomes, which copies it during
// initialisation.
const Bytes kBadCrc = ReplyFrame({.records = Bytes{10, 9}, .corrupt_index = 2});

// Each outcome is verdict, status and attempts. The last row fails in three different ways, so it
// shows that only the third verdict is kept.
const OutcomeCase kOutcomes[] = {
    {"AcceptedWithItsStatus", {ReplyFrame({.status = 3})}, {ReplyVerdict::Accepted, 3, 1}},
    {"AcceptedAtTheThirdAttempt",
     {{}, kShort, ReplyFrame({.status = 7, .records = Bytes{10, 1}})},
     {ReplyVerdict::Accepted, 7, 3}},
    {"NoReply", {}, {ReplyVerdict::NoReply, 0, 3}},
    {"NoStartByte", {kNoStart, kNoStart, kNoStart}, {ReplyVerdict::NoStartByte, 0, 3}},
    {"TooShort", {kShort, kShort, kShort}, {ReplyVerdict::TooShort, 0, 3}},
    {"BadCrc", {kBadCrc, kBadCrc, kBadCrc}, {ReplyVerdict::BadCrc, 0, 3}},
    {"TheLastRejectionTells", {kBadCrc, kNoStart, kShort}, {ReplyVerdict::TooShort, 0, 3}},
};
INSTANTIATE_TEST_SUITE_P(Rows, ExchangeOutcomes, ::testing::ValuesIn(kOutcomes),
                         RowName<OutcomeCase>);

TEST_F(TransactTest, AReplyCutShortIsNotCompletedFromTheOneBefore) {
  const Bytes whole = ReplyFrame({.records = Bytes{10, 7}});
  AnswerWith(whole);
  ASSERT_TRUE(Poll().accepted());
  ASSERT_EQ(link->DeviceState.DigitalInputs, 7);

  // The same reply again, its last two bytes (the records' CRC) lost: what
  // the area held of the earlier reply would complete it.
  link->DeviceState.DigitalInputs = 0;
  // The length byte still announces two record bytes and the header is complete, so the expected
  // verdict is BadCrc, not TooShort.
  AnswerWith(Bytes(whole.begin(), whole.end() - 2));
  EXPECT_EQ(Poll(), (ExchangeOutcome{ReplyVerdict::BadCrc, 0, 3}));
  EXPECT_TRUE(link->LinkFailed);
  EXPECT_EQ(link->DeviceState.DigitalInputs, 0);
}

TEST_F(TransactTest, ReadFailureFailsTheAttempt) {
  AnswerWith(ReplyFrame({}));
  // The reply does arrive, but it cannot be read; each attempt then counts as failed, as if
  // nothing had come.
  port->fail_reads_ = true;
  Poll();
  EXPECT_TRUE(link->LinkFailed);
  EXPECT_EQ(link->LinkCounters.HPS, 3);
}

TEST_F(TransactTest, ZeroReplyWaitReadsAtOnce) {
  // Replaces the 50 ms set by the fixture. The reply needs 1 ms, so each attempt reads before its
  // own answer is there.
  link->ReplyWait = 0;
  AnswerWith(ReplyFrame({}));
  Poll();
  EXPECT_TRUE(link->LinkFailed);
}

TEST(PortSetup, BaudReplyWaitsAndPortNames) {
  VirtualClock clock;
  testing::ScriptedPorts ports{clock};
  Link link(clock, ports);
  // Slower rates wait longer; from 38400 upward the wait stays at 50 ms.
  const std::pair<uint32_t, uint16_t> table[] = {
      {9600, 100}, {19200, 75}, {38400, 50}, {57600, 50}, {115200, 50}};
  for (const auto& [baud, wait] : table) {
    const PortSetupResult result = link.SetupMainPort(ComPort::Com2, baud);
    EXPECT_TRUE(result.ok());
    EXPECT_STREQ(result.port_name, "com2:");
    EXPECT_EQ(link.BaudReplyWait(), wait);
    EXPECT_EQ(ports.last->baud_, baud);
    EXPECT_EQ(link.ReplyWait, 0);  // set by the window once the operator has seen the outcome
  }
  // The argument names the main port's choice, and the auxiliary port takes the other one: Com2
  // opens "com1:".
  const PortSetupResult aux = link.SetupAuxPort(ComPort::Com2);
  EXPECT_TRUE(aux.ok());
  EXPECT_STREQ(aux.port_name, "com1:");
  EXPECT_EQ(ports.last->baud_, 9600u);
  // Still the wait of the last main port rate, 115200. Had the auxiliary port's 9600 counted, it
  // would be 100.
  EXPECT_EQ(link.BaudReplyWait(), 50);
}

TEST(PortSetup, TheBaudRatesReplyWaitIsTakenWhenAsked) {
  VirtualClock clock;
  testing::ScriptedPorts ports{clock};
  Link link(clock, ports);
  link.SetupMainPort(ComPort::Com1, 19200);
  EXPECT_EQ(link.ReplyWait, 0);
  link.UseBaudReplyWait();
  EXPECT_EQ(link.ReplyWait, 75);
  // The 300 ms apply to this one exchange; afterwards the 75 ms for 19200 must be back in place.
  link.TransactWithReplyWait(1, 1, 300);
  EXPECT_EQ(link.ReplyWait, 75);
}

TEST(PortSetup, FailuresKeepWhatOpened) {
  VirtualClock clock;
  testing::ScriptedPorts ports{clock};
  Link link(clock, ports);
  ports.missing = {"com1:"};
  EXPECT_FALSE(link.SetupMainPort(ComPort::Com1, 57600).ok());
  EXPECT_EQ(LinkSeam::MainPort(link), nullptr);
  // The wait follows the requested rate even though the port could not be opened.
  EXPECT_EQ(link.BaudReplyWait(), 50);

  // No port: every exchange fails its three attempts after three waits.
  link.ReplyWait = 50;
  link.RequestBuffer[0] = 70;
  const uint64_t start = clock.NowUs();
  link.Transact(1, 1);
  EXPECT_TRUE(link.LinkFailed);
  EXPECT_EQ(link.LinkCounters.TPS, 3);
  // Exactly three waits of 50 ms: with no port no frame goes out, so no line time is added as in
  // NoReplyAtAll.
  EXPECT_EQ(clock.NowUs() - start, 150'000u);

  // A port that opens but refuses its settings stays the port.
  ports.missing.clear();
  // Opening now works but applying the settings fails. Setup reports the error and the port object
  // remains, so a non-null port does not prove that the setup succeeded.
  ports.configure_ok = false;
  EXPECT_FALSE(link.SetupMainPort(ComPort::Com1, 115200).ok());
  EXPECT_NE(LinkSeam::MainPort(link), nullptr);
  EXPECT_FALSE(link.SetupAuxPort(ComPort::Com1).ok());
  EXPECT_NE(link.AuxPort, nullptr);
}

}  // namespace
}  // namespace volmar::testing
