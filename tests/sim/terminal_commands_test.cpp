// Every command the console sends, through the link to the simulated
// terminal: the reply the console decodes and the effect in the terminal.
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace volmar {
namespace {

using Bytes = std::vector<uint8_t>;

class TerminalCommands : public SimFixture {};

TEST_F(TerminalCommands, PollReportsInputsCountersEncoderAndOneKeyAtATime) {
  terminal.SetLively(false, clock.NowUs());
  terminal.state().inputs = 0x5A;
  terminal.Preset(-3, 16, 70000, clock.NowUs());
  terminal.PressKey(200);
  terminal.PressKey(49);

  for (const uint8_t poll : {uint8_t{70}, uint8_t{89}}) {
    Send({poll});
    ASSERT_FALSE(link.LinkFailed);
    EXPECT_EQ(listener.status, "Tamam");
    EXPECT_EQ(link.DeviceState.DigitalInputs, 0x5A);
    EXPECT_EQ(link.DeviceState.Counter0, 16);
    EXPECT_EQ(link.DeviceState.Counter1, 70000);
    EXPECT_EQ(link.DeviceState.Encoder, -3);
  }
  EXPECT_EQ(link.DeviceState.KeyGroup, 1);
  EXPECT_EQ(link.DeviceState.KeyCode, 49);  // 200 went with the first poll
  EXPECT_EQ(terminal.queued_keys(), 0u);

  link.DeviceState.KeyCode = 0;
  Send({70});
  EXPECT_EQ(link.DeviceState.KeyCode, 0);
}

TEST_F(TerminalCommands, LivelyValuesMoveWithTheTerminalsClock) {
  Send({70});
  const DeviceState before = link.DeviceState;
  clock.SleepMs(1200);
  Send({70});
  EXPECT_GT(link.DeviceState.Counter0, before.Counter0);
  EXPECT_GT(link.DeviceState.Counter1, before.Counter1);
  EXPECT_NE(link.DeviceState.Encoder, before.Encoder);
  EXPECT_NE(link.DeviceState.DigitalInputs, before.DigitalInputs);
}

TEST_F(TerminalCommands, VersionQueryGivesTheFortyByteVersionRecord) {
  Send({99});
  ASSERT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.DeviceState.VersionText.View(), terminal.state().version);
  EXPECT_EQ(link.DeviceState.VersionText.size(), 40u);
  EXPECT_EQ(link.DeviceState.VersionText.View().substr(0, 30), "QTN VOLMAR TERMINAL V3.12 2026");
}

TEST_F(TerminalCommands, NvramWriteThenReadKeepsEightBytesZerosIncluded) {
  Send({108, 0, 0, 8, 219, 51, 69, 171, 81, 41});
  EXPECT_EQ(link.StatusCode, 0);
  EXPECT_EQ(terminal.state().nvram, (std::array<uint8_t, 8>{0, 8, 219, 51, 69, 171, 81, 41}));

  link.DeviceState.NvramText.Clear();
  Send({108, 1});
  EXPECT_EQ(link.DeviceState.NvramText.View(), std::string("\0\x08\xDB\x33\x45\xAB\x51\x29", 8));
}

TEST_F(TerminalCommands, DisplayLineGoesToItsRow) {
  Bytes request = {12, 1};
  for (char c : std::string("12 / 12 / 0         ")) request.push_back(static_cast<uint8_t>(c));
  Send(request);
  EXPECT_EQ(link.StatusCode, 0);
  EXPECT_EQ(terminal.state().display[0], "12 / 12 / 0         ");

  Send({12, 9, 'x'});
  EXPECT_EQ(listener.status, "Parametre Hatası");
}

TEST_F(TerminalCommands, UnknownCommandAnswersStatusFour) {
  Send({200, 1, 2});
  ASSERT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.StatusCode, 4);
  EXPECT_EQ(listener.status, "Tanımsız Komut");
}

TEST_F(TerminalCommands, EachTerminalAnswersAtItsOwnAddressAndNobodyElsewhere) {
  sim::Terminal& other = line.AddTerminal(0xAA);
  other.SetLively(false, clock.NowUs());
  other.Preset(0, 777, 0, clock.NowUs());
  Send({70}, 0xAA);
  ASSERT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.DeviceState.Counter0, 777);

  Send({70}, 2);
  EXPECT_TRUE(link.LinkFailed);
  EXPECT_EQ(listener.status, "iletişim hatası");
  EXPECT_EQ(link.LinkCounters.TPS - link.LinkCounters.HPS, 1);

  ASSERT_EQ(line.Requests().size(), 4u);  // one to 0xAA, three attempts to 2
  EXPECT_EQ(line.Requests()[0].address, 0xAA);
  EXPECT_EQ(line.Requests()[3].address, 2);
  EXPECT_EQ(line.Requests()[3].payload, Bytes{70});
}

}  // namespace
}  // namespace volmar
