// The RS232 loop test through the simulated terminal's auxiliary port, and
// the rule for the bytes read back on AuxPort.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "procedures/rs232_loop_check.h"
#include "sim/reply_frame.h"
#include "tests/support/link_seam.h"
#include "tests/support/procedure_fixture.h"
#include "tests/support/request_waits.h"
#include "tests/support/row_name.h"

namespace volmar::testing {
namespace {

constexpr uint8_t kRs232Data = 85;
constexpr uint8_t kPoll = 70;
const std::string kSendOk = "QTN RS232 Gönderme Tamam!";
const std::string kSendFailed = "QTN RS232 Gönderme Hatası !";
const std::string kShort = "QTN RS232 RX-TX Kısa Devre";
const std::string kReadFailed = "QTNRS232 Okuma Hatası!";
const std::string kReadOk = "QTNRS232 Okuma Tamam!";

Bytes PassPattern(int pass) {
  Bytes bytes;
  for (int a = 1; a <= 32; ++a) bytes.push_back(static_cast<uint8_t>(4 * a + pass));
  return bytes;
}

// A port on no clock: bytes wait from the moment they arrive, and each frame
// written may be answered at once.
class FakePort final : public Port {
 public:
  explicit FakePort(std::function<Bytes()> answer = {}) : answer_(std::move(answer)) {}
  PortStatus Configure(uint32_t) override { return {}; }
  size_t Waiting() override { return pending_.size(); }
  long Read(uint8_t* data, size_t count) override {
    size_t n = 0;
    for (; n < count && !pending_.empty(); ++n) {
      data[n] = pending_.front();
      pending_.pop_front();
    }
    return static_cast<long>(n);
  }
  PortStatus Write(const uint8_t*, size_t) override {
    if (answer_) Arrive(answer_());
    return {};
  }
  void Arrive(const Bytes& bytes) { pending_.insert(pending_.end(), bytes.begin(), bytes.end()); }

 private:
  std::function<Bytes()> answer_;
  std::deque<uint8_t> pending_;
};

class Rs232LoopTest : public ProcedureFixture {
 protected:
  Rs232LoopTest() { link.SetupAuxPort(ComPort::Com1); }
};

TEST_F(Rs232LoopTest, AFullSuccessShowsExactlyTheTwoSuccessBoxes) {
  const RequestWaits waits(op, link, clock);
  RunRs232LoopTest(link, op);

  std::vector<Bytes> expected = {{122, 0, 170, 0, 0, 0}};
  for (int pass = 1; pass <= 8; ++pass) {
    Bytes request = {kRs232Data};
    const Bytes pattern = PassPattern(pass);
    request.insert(request.end(), pattern.begin(), pattern.end());
    expected.push_back(request);
  }
  for (int c = '0'; c <= 'z'; ++c) expected.push_back({kPoll});
  EXPECT_EQ(Payloads(), expected);
  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, kReadOk}));

  Bytes written;
  for (int c = '0'; c <= 'z'; ++c) written.insert(written.end(), {static_cast<uint8_t>(c), 13, 10});
  EXPECT_EQ(terminal.state().aux_received, written);
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait());

  // The parameter block: the reply wait of the baud rate, then 50 ms. Each
  // pass: 100 ms, then 50 ms. Each character: written on AuxPort (3 bytes of
  // line time), 50 ms, then the poll with the reply wait of the baud rate.
  const uint64_t write_char_us = 3 * ByteTimeUs(9600);
  const uint64_t next_char_us = write_char_us + 50'000;
  std::vector<RequestWait> expected_waits = {{50, 50'000 + 50'000}};
  expected_waits.insert(expected_waits.end(), 7, {100, 100'000 + 50'000});
  expected_waits.push_back({100, 100'000 + 50'000 + next_char_us});
  expected_waits.insert(expected_waits.end(), 74, {50, 50'000 + next_char_us});
  expected_waits.push_back({50, 50'000});
  EXPECT_EQ(waits.Measure(line.Requests()), expected_waits);
}

struct SendingFaultCase {
  const char* name;
  std::function<void(sim::Terminal&)> fault;
  size_t passes_sent;
};

class SendingFault : public Rs232LoopTest,
                     public ::testing::WithParamInterface<SendingFaultCase> {};

TEST_P(SendingFault, EndsTheTest) {
  GetParam().fault(terminal);
  RunRs232LoopTest(link, op);
  EXPECT_EQ(op.messages, std::vector<std::string>{kSendFailed});
  EXPECT_EQ(PayloadsOf(kRs232Data).size(), GetParam().passes_sent);
  EXPECT_TRUE(PayloadsOf(kPoll).empty());
}

const SendingFaultCase kSendingFaults[] = {
    {"NoAnswerAtAll", [](sim::Terminal& t) { t.faults().no_answer.Always(); }, 3},
    {"Pass3Refused",
     [](sim::Terminal& t) {
       t.faults().status_overrides = {{kRs232Data, std::nullopt, 4, {}}};
       t.faults().status_overrides[0].count.Always();
     },
     1},
    {"AStaleByteAheadOfPass1",
     [](sim::Terminal& t) {
       const uint8_t stale = 5;
       t.AuxSend(&stale, 1, 0);
     },
     1},
};
INSTANTIATE_TEST_SUITE_P(Faults, SendingFault, ::testing::ValuesIn(kSendingFaults),
                         RowName<SendingFaultCase>);

TEST_F(Rs232LoopTest, AReplyLostOnItsFirstAttemptBringsTwoCopiesAndThePassStillSucceeds) {
  int requests = 0;
  op.on_request = [&] {
    if (++requests == 2) terminal.faults().wrong_crc.Times(1);  // the reply to pass 1
  };
  RunRs232LoopTest(link, op);

  EXPECT_EQ(PayloadsOf(kRs232Data).size(), 9u);  // pass 1 went out twice
  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, kReadOk}));
}

TEST_F(Rs232LoopTest, DataReceivedWhileSendingMeansAShortCircuit) {
  terminal.faults().aux_short = true;
  RunRs232LoopTest(link, op);

  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, kShort}));
  EXPECT_TRUE(PayloadsOf(kPoll).empty());
}

TEST_F(Rs232LoopTest, ATerminalThatNeverReportsReceivedDataFailsAtTheFirstCharacter) {
  // Its RX is wired to nothing once the sending stage is over.
  op.on_message = [&](const std::string& text) {
    if (text == kSendOk) line.set_aux_terminal(9);
  };
  RunRs232LoopTest(link, op);

  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, kReadFailed}));
  EXPECT_EQ(PayloadsOf(kPoll).size(), 1u);
}

// Record 14 with the received character, as another terminal might word it:
// only a one-digit type and the character alone pass.
struct ReceivedRecordCase {
  const char* name;
  uint8_t type;
  Bytes extra;
  std::string message;
};

class ReceivedRecord : public Rs232LoopTest,
                       public ::testing::WithParamInterface<ReceivedRecordCase> {};

TEST_P(ReceivedRecord, PassesOnlyWithAOneDigitTypeAndTheCharacterAlone) {
  const ReceivedRecordCase& c = GetParam();
  op.on_message = [&](const std::string& text) {
    if (text != kSendOk) return;
    // The polls of the receiving stage, one for each character from "0" on.
    LinkSeam::SetMainPort(link, std::make_unique<FakePort>([&c, polls = 0]() mutable {
                            sim::Reply reply;
                            reply.records = {14, c.type, static_cast<uint8_t>('0' + polls++)};
                            reply.records.insert(reply.records.end(), c.extra.begin(),
                                                 c.extra.end());
                            reply.records.push_back(0);
                            return sim::EncodeReply(1, reply);
                          }));
  };
  RunRs232LoopTest(link, op);
  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, c.message}));
}

const ReceivedRecordCase kReceivedRecords[] = {
    {"Type1", 1, Bytes{}, kReadOk},
    {"Type9", 9, Bytes{}, kReadOk},
    {"Type12", 12, Bytes{}, kReadFailed},
    {"AByteAfterTheCharacter", 1, {'x'}, kReadFailed},
};
INSTANTIATE_TEST_SUITE_P(Records, ReceivedRecord, ::testing::ValuesIn(kReceivedRecords),
                         RowName<ReceivedRecordCase>);

// The first 32 bytes read are compared: data byte a at position a - 1.
struct ReadBackCase {
  const char* name;
  std::function<Bytes(const Bytes& pattern)> received;
  size_t passes;  // passes sent before the test ended
  std::string message;
};

const ReadBackCase kReadBacks[] = {
    {"OneCopy", [](const Bytes& p) { return p; }, 8, kSendOk},
    {"TwoCopies",
     [](const Bytes& p) {
       Bytes two = p;
       two.insert(two.end(), p.begin(), p.end());
       return two;
     },
     8, kSendOk},
    {"LastByteMissing", [](const Bytes& p) { return Slice(p, 0, 31); }, 1, kSendFailed},
    {"AByteAheadOfTheCopy",
     [](const Bytes& p) {
       Bytes shifted = {p[0]};
       shifted.insert(shifted.end(), p.begin(), p.end());
       return shifted;
     },
     1, kSendFailed},
    {"Byte16Wrong",
     [](const Bytes& p) {
       Bytes wrong = p;
       wrong[15] ^= 1;
       return wrong;
     },
     1, kSendFailed},
    // Beyond 128 bytes stay in the port and come ahead of pass 2's bytes.
    {"FiveCopies",
     [](const Bytes& p) {
       Bytes five;
       for (int i = 0; i < 5; ++i) five.insert(five.end(), p.begin(), p.end());
       return five;
     },
     2, kSendFailed},
};

class ReadBack : public Rs232LoopTest, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(ReadBack, ThePassComparesTheFirst32BytesReadOnAuxPort) {
  const ReadBackCase& c = GetParam();
  auto aux = std::make_unique<FakePort>();
  FakePort& aux_port = *aux;
  link.AuxPort = std::move(aux);
  // Requests 2 to 9 are the passes: their bytes arrive with the request.
  int request = 0;
  op.on_request = [&] {
    const int pass = ++request - 1;
    if (pass >= 1 && pass <= 8) aux_port.Arrive(c.received(PassPattern(pass)));
  };
  RunRs232LoopTest(link, op);
  EXPECT_EQ(op.messages.front(), c.message);
  EXPECT_EQ(PayloadsOf(kRs232Data).size(), c.passes);
}

INSTANTIATE_TEST_SUITE_P(ReadBacks, ReadBack, ::testing::ValuesIn(kReadBacks),
                         RowName<ReadBackCase>);

}  // namespace
}  // namespace volmar::testing
