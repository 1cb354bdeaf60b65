// The RS232 loop test through the simulated terminal's auxiliary port, and
// the rule for the bytes read back on AuxPort.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "procedure_fixture.h"
#include "reply_frame.h"
#include "rs232_loop_test.h"

namespace volmar::testing {
namespace {

// Drives the RS232 loop test through its two stages and checks where each fault ends it. First a
// parameter request and eight pattern passes go out on the main link, and each pattern has to come
// back on AuxPort. Then the characters from '0' to 'z' are written on AuxPort one by one, and a
// poll on the main link must report each. Callbacks on the operator change the wiring or swap a
// port at an exact request or message box, because the procedure runs without a break.
constexpr uint8_t kRs232Data = 85;
constexpr uint8_t kPoll = 70;
const std::string kSendOk = "QTN RS232 Gönderme Tamam!";
const std::string kSendFailed = "QTN RS232 Gönderme Hatası !";
const std::string kShort = "QTN RS232 RX-TX Kısa Devre";
const std::string kReadFailed = "QTNRS232 Okuma Hatası!";
const std::string kReadOk = "QTNRS232 Okuma Tamam!";

Bytes PassPattern(int pass) {
  Bytes bytes;
  // Pass 1 gives 5, 9 and so on to 129, and pass 8 ends at 136, so nothing wraps in a byte.
  // Neighbouring passes differ at every position.
  for (int a = 1; a <= 32; ++a) bytes.push_back(static_cast<uint8_t>(4 * a + pass));
  return bytes;
}

// A port on no clock: bytes wait from the moment they arrive, and each frame
// written may be answered at once.
class FakePort final : public Port {
 public:
  explicit FakePort(std::function<Bytes()> answer = {}) : answer_(std::move(answer)) {}
  bool Configure(uint32_t) override { return true; }
  size_t Waiting() override { return pending_.size(); }
  // Never waits: it hands over what is there, oldest first, and returns 0 when nothing is pending.
  long Read(uint8_t* data, size_t count) override {
    size_t n = 0;
    for (; n < count && !pending_.empty(); ++n) {
      data[n] = pending_.front();
      pending_.pop_front();
    }
    return static_cast<long>(n);
  }
  void Write(const uint8_t*, size_t) override {
    // Calling an empty std::function throws, so a port built without an answer just swallows the
    // write.
    if (answer_) Arrive(answer_());
  }
  // New bytes queue behind unread ones, so leftovers of one pass are read first in the next.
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
  RunRs232LoopTest(link, op);

  std::vector<Bytes> expected = {{122, 0, 170, 0, 0, 0}};
  for (int pass = 1; pass <= 8; ++pass) {
    Bytes request = {kRs232Data};
    const Bytes pattern = PassPattern(pass);
    request.insert(request.end(), pattern.begin(), pattern.end());
    expected.push_back(request);
  }
  // '0' is 48 and 'z' is 122, which makes 75 polls and 84 requests in all.
  for (int c = '0'; c <= 'z'; ++c) expected.push_back({kPoll});
  EXPECT_EQ(Payloads(), expected);
  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, kReadOk}));

  Bytes written;
  for (int c = '0'; c <= 'z'; ++c) written.insert(written.end(), {static_cast<uint8_t>(c), 13, 10});
  // What the terminal itself took in on its auxiliary port: each character followed by CR and LF,
  // 225 bytes.
  EXPECT_EQ(terminal.state().aux_received, written);
  EXPECT_EQ(link.ReplyWait, link.BaudReplyWait);
}

TEST_F(Rs232LoopTest, ASendingPassThatBringsTheWrongBytesEndsTheTest) {
  const struct {
    const char* name;
    std::function<void(sim::Terminal&)> fault;
    size_t passes_sent;
  } cases[] = {
      {"no answer at all", [](sim::Terminal& t) { t.faults().no_answer.Always(); }, 3},
      {"pass 3 refused",
       [](sim::Terminal& t) {
         t.faults().status_overrides = {{kRs232Data, std::nullopt, 4, {}}};
         t.faults().status_overrides[0].count.Always();
       },
       1},
      {"a stale byte ahead of pass 1",
       [](sim::Terminal& t) {
         // Equals the first byte of pass 1. The read starts 5, 5 where 5, 9 is due, so the
         // mismatch shows only at the second position.
         const uint8_t stale = 5;
         t.AuxSend(&stale, 1, 0);
       },
       1},
  };
  for (const auto& c : cases) {
    // Requests, faults and messages pile up across runs, so all three are reset before the next
    // fault is set.
    line.ClearRequests();
    terminal.faults() = {};
    op.messages.clear();
    c.fault(terminal);
    RunRs232LoopTest(link, op);
    EXPECT_EQ(op.messages, std::vector<std::string>{kSendFailed}) << c.name;
    // With no answer at all, the parameter request goes unanswered too, yet pass 1 is still tried;
    // the three requests are attempts at that one pass.
    EXPECT_EQ(PayloadsOf(kRs232Data).size(), c.passes_sent) << c.name;
    EXPECT_TRUE(PayloadsOf(kPoll).empty()) << c.name;
  }
}

TEST_F(Rs232LoopTest, AReplyLostOnItsFirstAttemptBringsTwoCopiesAndThePassStillSucceeds) {
  int requests = 0;
  op.on_request = [&] {
    // Request 1 is the parameter block, so request 2 is pass 1. Its pattern has already come out
    // on AuxPort when the damaged reply forces a repeat, which leaves 64 bytes whose first 32
    // still match.
    if (++requests == 2) terminal.faults().wrong_crc.Times(1);  // the reply to pass 1
  };
  RunRs232LoopTest(link, op);

  EXPECT_EQ(PayloadsOf(kRs232Data).size(), 9u);  // pass 1 went out twice
  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, kReadOk}));
}

TEST_F(Rs232LoopTest, DataReceivedWhileSendingMeansAShortCircuit) {
  terminal.faults().aux_short = true;
  RunRs232LoopTest(link, op);

  // The sending stage completes first; the short is reported before any character is polled.
  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, kShort}));
  EXPECT_TRUE(PayloadsOf(kPoll).empty());
}

TEST_F(Rs232LoopTest, ATerminalThatNeverReportsReceivedDataFailsAtTheFirstCharacter) {
  // Its RX is wired to nothing once the sending stage is over.
  op.on_message = [&](const std::string& text) {
    // This box marks the border between the stages. Rewiring any earlier would make the passes
    // fail instead.
    if (text == kSendOk) line.set_aux_terminal(9);
  };
  RunRs232LoopTest(link, op);

  EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, kReadFailed}));
  EXPECT_EQ(PayloadsOf(kPoll).size(), 1u);
}

// Record 14 with the received character, as another terminal might word it:
// only a one-digit type and the character alone pass.
TEST_F(Rs232LoopTest, OnlyARecordWithAOneDigitTypeAndTheCharacterAlonePasses) {
  const struct {
    uint8_t type;
    Bytes extra;
    // Refers to the constants above, which outlive the table.
    const std::string& message;
  } cases[] = {
      {1, {}, kReadOk},
      {9, {}, kReadOk},
      {12, {}, kReadFailed},
      {1, {'x'}, kReadFailed},
  };
  for (const auto& c : cases) {
    op.messages.clear();
    // Text from the previous case would otherwise still be there when this one starts.
    link.DeviceState.ExtDataText.Clear();
    op.on_message = [&](const std::string& text) {
      if (text != kSendOk) return;
      // The polls of the receiving stage, one for each character from "0" on.
      link.MainPort = std::make_unique<FakePort>([&c, polls = 0]() mutable {
        sim::Reply reply;
        // The third poll with type 1 gives 14, 1, '2' and the closing zero; extra bytes go in just
        // before that zero.
        reply.records = {14, c.type, static_cast<uint8_t>('0' + polls++)};
        reply.records.insert(reply.records.end(), c.extra.begin(), c.extra.end());
        reply.records.push_back(0);
        return sim::EncodeReply(1, reply);
      });
    };
    RunRs232LoopTest(link, op);
    // A uint8_t would print as a character, so it is widened to show the number.
    EXPECT_EQ(op.messages, (std::vector<std::string>{kSendOk, c.message})) << int{c.type};
    // Puts the simulated line back, as the next case's passes would otherwise be answered by the
    // fake port.
    link.SetupMainPort(ComPort::Com1, 57600);
  }
}

// The first 32 bytes read are compared: data byte a at position a - 1.
TEST_F(Rs232LoopTest, ThePassComparesTheFirst32BytesReadOnAuxPort) {
  const struct {
    const char* name;
    std::function<Bytes(const Bytes& pattern)> received;
    size_t passes;  // passes sent before the test ended
    const std::string& message;
  } cases[] = {
      {"one copy", [](const Bytes& p) { return p; }, 8, kSendOk},
      {"two copies",
       [](const Bytes& p) {
         Bytes two = p;
         two.insert(two.end(), p.begin(), p.end());
         return two;
       },
       8, kSendOk},
      {"last byte missing", [](const Bytes& p) { return Slice(p, 0, 31); }, 1, kSendFailed},
      {"a byte ahead of the copy",
       [](const Bytes& p) {
         Bytes shifted = {p[0]};
         shifted.insert(shifted.end(), p.begin(), p.end());
         return shifted;
       },
       1, kSendFailed},
      {"byte 16 wrong",
       [](const Bytes& p) {
         Bytes wrong = p;
         // Index 15 is data byte 16: in pass 1 it turns 65 into 64.
         wrong[15] ^= 1;
         return wrong;
       },
       1, kSendFailed},
      // Beyond 128 bytes stay in the port and come ahead of pass 2's bytes.
      {"five copies",
       [](const Bytes& p) {
         Bytes five;
         // 160 bytes arrive and 128 are read. The 32 left over start with 5 where pass 2 expects
         // 6, so the second pass fails.
         for (int i = 0; i < 5; ++i) five.insert(five.end(), p.begin(), p.end());
         return five;
       },
       2, kSendFailed},
  };
  for (const auto& c : cases) {
    line.ClearRequests();
    op.messages.clear();
    auto aux = std::make_unique<FakePort>();
    // Taken before the move, after which the link owns the port and the local pointer is null.
    FakePort& aux_port = *aux;
    link.AuxPort = std::move(aux);
    // Requests 2 to 9 are the passes: their bytes arrive with the request.
    int request = 0;
    // Replaced for each case, since it refers to that case's port and counter.
    op.on_request = [&] {
      // The parameter request counts as pass 0 and brings nothing, and neither do the polls from
      // request 10 on.
      const int pass = ++request - 1;
      if (pass >= 1 && pass <= 8) aux_port.Arrive(c.received(PassPattern(pass)));
    };
    RunRs232LoopTest(link, op);
    // Only the first box is judged, because a good sending stage is followed by a receiving stage
    // with a box of its own.
    EXPECT_EQ(op.messages.front(), c.message) << c.name;
    EXPECT_EQ(PayloadsOf(kRs232Data).size(), c.passes) << c.name;
  }
}

}  // namespace
}  // namespace volmar::testing
