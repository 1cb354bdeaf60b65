// The keypad test against a simulated terminal: the prompts, requests and
// boxes of a full run, wrong keys, keys that do not count, setup mode, a lost
// terminal and an operator who gives up.
#include <gtest/gtest.h>

#include "procedures/keypad_check.h"
#include "tests/support/procedure_fixture.h"

namespace volmar::testing {
namespace {

constexpr uint8_t kPoll = 70;

Bytes DisplayRequest(std::string_view text) {
  Bytes request = {12, 1};
  for (const char c : text) request.push_back(static_cast<uint8_t>(c));
  return request;
}

const Bytes kKeyRequest = {54, 0, 4, 0};

// The 25 steps as the operator's documentation lists them: the key, the
// prompt on the terminal's display and the code the terminal reports.
struct Step {
  const char* key;
  std::string_view prompt;
  uint8_t code;
};
const Step kSteps[25] = {
    {"F1", "F1 Tusuna Basin     ", 200},
    {"F2", "F2 Tusuna Basin     ", 201},
    {"F3", "F3 Tusuna Basin     ", 202},
    {"F4", "F4 Tusuna Basin     ", 203},
    {"F5", "F5 Tusuna Basin     ", 204},
    {"up arrow", "YukarI Ok Tusu      ", 205},
    {"down arrow", "AsagI Ok Tusu       ", 206},
    {"left arrow", "Sol Ok Tusu         ", 207},
    {"right arrow", "Sag Ok Tus          ", 208},
    {"1", "1  Tusuna BasIn     ", 49},
    {"2", "2  Tusuna BasIn     ", 50},
    {"3", "3  Tusuna BasIn     ", 51},
    {"4", "4  Tusuna BasIn     ", 52},
    {"5", "5  Tusuna BasIn     ", 53},
    {"6", "6  Tusuna BasIn     ", 54},
    {"7", "7  Tusuna BasIn     ", 55},
    {"8", "8  Tusuna BasIn     ", 56},
    {"9", "9  Tusuna BasIn     ", 57},
    {"+/-", "+/-  Tusuna BasIn   ", 43},
    {"0", "0  Tusuna BasIn     ", 48},
    {"decimal point", "./,  Tusuna BasIn   ", 44},
    {"cancel", "iPTAL Tusuna BasIn  ", 27},
    {"delete", "SiL Tusuna BasIn    ", 102},
    {"space", "BOSLUK Tusuna BasIn ", 32},
    {"enter", "GiRiS Tusuna BasIn  ", 13},
};

class KeypadTest : public ProcedureFixture {
 protected:
  void PressKeysOfSteps(size_t count) {
    for (size_t i = 0; i < count; ++i) terminal.PressKey(kSteps[i].code);
  }
};

// A typo in a prompt names its key; a wrong expected code ends the run with
// "Tuş Hatası" at the key it belongs to.
TEST_F(KeypadTest, FullRunPromptsEveryKeyThenClosesTheDisplayAndTellsTheOperator) {
  PressKeysOfSteps(25);
  RunKeypadTest(link, op);

  const std::vector<Bytes> sent = Payloads();
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    SCOPED_TRACE(kSteps[i].key);
    ASSERT_GE(sent.size(), 3 * i + 3);
    EXPECT_EQ(sent[3 * i], DisplayRequest(kSteps[i].prompt));
    EXPECT_EQ(sent[3 * i + 1], kKeyRequest);
    EXPECT_EQ(sent[3 * i + 2], Bytes{kPoll});
    if (sent.size() == 3 * i + 3)
      FAIL() << "the run ended at this key: " << ::testing::PrintToString(op.messages);
  }
  EXPECT_EQ(sent.size(), 3 * std::size(kSteps) + 1);
  EXPECT_EQ(sent.back(), DisplayRequest("test islemi bitti   "));
  EXPECT_EQ(terminal.state().display[0], "test islemi bitti   ");
  EXPECT_EQ(op.messages, std::vector<std::string>{"VOLMAR TEST İŞLEMİ BİTTİ"});
  EXPECT_FALSE(op.waiting_for_key);
  EXPECT_EQ(op.waiting_changes, 50);  // on and off around each of the 25 waits
}

TEST_F(KeypadTest, TheKeyOfALaterStepEndsTheTestAtThatStep) {
  PressKeysOfSteps(9);
  terminal.PressKey(50);  // the key of step 11, at step 10
  terminal.PressKey(49);
  RunKeypadTest(link, op);

  EXPECT_EQ(op.messages, std::vector<std::string>{"Tuş Hatası"});
  EXPECT_EQ(terminal.state().display[0], kSteps[9].prompt);
  EXPECT_EQ(Payloads().back(), Bytes{kPoll});
  EXPECT_EQ(PayloadsOf(kPoll).size(), 10u);  // no step is retried
  EXPECT_EQ(terminal.queued_keys(), 1u);
}

TEST_F(KeypadTest, KeyCodeZeroIsNoKeyAndPollingGoesOn) {
  terminal.PressKey(0);
  terminal.PressKey(0);
  PressKeysOfSteps(25);
  RunKeypadTest(link, op);

  EXPECT_EQ(PayloadsOf(kPoll).size(), 27u);
  EXPECT_EQ(op.messages, std::vector<std::string>{"VOLMAR TEST İŞLEMİ BİTTİ"});
}

TEST_F(KeypadTest, AKeyInTheReplyToTheKeyRequestDoesNotCount) {
  terminal.faults().key_in_confirm_reply = true;
  terminal.PressKey(200);  // rides on the reply to command 54
  terminal.PressKey(201);  // the first poll reports this one
  RunKeypadTest(link, op);

  EXPECT_EQ(op.messages, std::vector<std::string>{"Tuş Hatası"});
  EXPECT_EQ(PayloadsOf(kPoll).size(), 1u);
}

TEST_F(KeypadTest, SetupModeIsShownThenTheKeyIsCheckedAsTheLastPollLeftIt) {
  terminal.faults().setup_mode = true;
  terminal.PressKey(200);  // step 1 passes after its box; step 2 gets no key
  RunKeypadTest(link, op);

  EXPECT_EQ(op.messages, (std::vector<std::string>{"Volmar Setup Modunda", "Volmar Setup Modunda",
                                                   "Tuş Hatası"}));
  EXPECT_EQ(PayloadsOf(kPoll).size(), 2u);
}

// The status 1 of the key request's reply is still there when the poll after
// it fails: that is a lost link, not setup mode.
TEST_F(KeypadTest, ALinkFailureAfterAnEarlierSetupStatusShowsNoSetupBox) {
  terminal.faults().status_overrides = {{54, std::nullopt, 1, {}}};
  terminal.faults().status_overrides[0].count.Times(1);
  op.abandon = [&](int check) {
    if (check == 1) terminal.faults().no_answer.Always();  // before the first poll
    return false;
  };
  RunKeypadTest(link, op);

  EXPECT_EQ(link.StatusCode, 1);
  EXPECT_TRUE(link.LinkFailed);
  EXPECT_TRUE(op.messages.empty());
  EXPECT_EQ(PayloadsOf(kPoll).size(), 3u);  // the one poll's three attempts
}

TEST_F(KeypadTest, ATerminalThatStopsAnsweringEndsTheTestWithoutAMessage) {
  PressKeysOfSteps(2);
  op.abandon = [&](int check) {
    if (check == 3) terminal.faults().no_answer.Always();  // the cable is pulled at step 3
    return false;
  };
  RunKeypadTest(link, op);

  EXPECT_TRUE(op.messages.empty());
  EXPECT_EQ(listener.status, "iletişim hatası");
  EXPECT_EQ(Payloads().back(), Bytes{kPoll});
  EXPECT_EQ(PayloadsOf(kPoll).size(), 2u + 3u);  // the lost poll's three attempts
  EXPECT_FALSE(op.waiting_for_key);
}

TEST_F(KeypadTest, AbandoningAWaitThatFindsNoKeySendsNothingMoreAndShowsNothing) {
  op.abandon = [](int check) { return check == 5; };
  RunKeypadTest(link, op);

  EXPECT_EQ(
      Payloads(),
      (std::vector<Bytes>{
          DisplayRequest(kSteps[0].prompt), kKeyRequest, {kPoll}, {kPoll}, {kPoll}, {kPoll}}));
  EXPECT_TRUE(op.messages.empty());
  EXPECT_FALSE(op.waiting_for_key);
}

}  // namespace
}  // namespace volmar::testing
