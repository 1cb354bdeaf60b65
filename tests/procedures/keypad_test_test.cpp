// The keypad test against a simulated terminal: the prompts, requests and
// boxes of a full run, wrong keys, keys that do not count, setup mode, a lost
// terminal and an operator who gives up.
#include <gtest/gtest.h>

#include "keypad_test.h"
#include "keypad_test_steps.h"
#include "procedure_fixture.h"

namespace volmar::testing {
namespace {

constexpr uint8_t kPoll = 70;

Bytes DisplayRequest(std::string_view text) {
  Bytes request = {12, 1};
  for (const char c : text) request.push_back(static_cast<uint8_t>(c));
  return request;
}

const Bytes kKeyRequest = {54, 0, 4, 0};

class KeypadTest : public ProcedureFixture {
 protected:
  void PressKeysOfSteps(size_t count) {
    for (size_t i = 0; i < count; ++i) terminal.PressKey(KeypadTestSteps[i].expected_key);
  }
};

TEST_F(KeypadTest, FullRunPromptsEveryKeyThenClosesTheDisplayAndTellsTheOperator) {
  PressKeysOfSteps(25);
  RunKeypadTest(link, op);

  std::vector<Bytes> expected;
  for (const KeypadTestStep& step : KeypadTestSteps) {
    expected.push_back(DisplayRequest(step.prompt));
    expected.push_back(kKeyRequest);
    expected.push_back({kPoll});
  }
  expected.push_back(DisplayRequest("test islemi bitti   "));
  EXPECT_EQ(Payloads(), expected);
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
  EXPECT_EQ(terminal.state().display[0], KeypadTestSteps[9].prompt);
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

  EXPECT_EQ(Payloads(), (std::vector<Bytes>{DisplayRequest(KeypadTestSteps[0].prompt),
                                            kKeyRequest,
                                            {kPoll},
                                            {kPoll},
                                            {kPoll},
                                            {kPoll}}));
  EXPECT_TRUE(op.messages.empty());
  EXPECT_FALSE(op.waiting_for_key);
}

}  // namespace
}  // namespace volmar::testing
