// Every command the console sends, through the link to the simulated
// terminal: the reply the console decodes and the effect in the terminal.
#include <functional>
#include <string>
#include <vector>

#include "link/protocol/crc16.h"
#include "tests/support/bytes.h"
#include "tests/support/sim_fixture.h"

namespace volmar::testing {
namespace {

// Payload bytes go out through Send, and the tests compare both ends: what the console side
// decoded into link.DeviceState, link.StatusCode and listener, and what changed in
// terminal.state(). The constructor turns lively values off, so counters, encoder and inputs stay
// where a test puts them instead of moving with the clock. A refused command is still an answer,
// seen as a nonzero StatusCode with LinkFailed false; LinkFailed is expected where no terminal has
// the address.
class TerminalCommands : public SimFixture {
 protected:
  TerminalCommands() { terminal.SetLively(false, clock.NowUs()); }
};

// Preset takes encoder, counter 0 and counter 1 in that order. The two queued keys leave in the
// order they were pressed, one per poll, so the third poll finds the queue empty.
TEST_F(TerminalCommands, PollReportsInputsCountersEncoderAndOneKeyAtATime) {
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

  // Without this reset the 49 from the second poll could still stand here, and the check below
  // could not tell an old key from a new one.
  link.DeviceState.KeyCode = 0;
  Send({70});
  EXPECT_EQ(link.DeviceState.KeyCode, 0);
}

TEST_F(TerminalCommands, LivelyValuesMoveWithTheTerminalsClock) {
  terminal.SetLively(true, clock.NowUs());
  Send({70});
  // A copy, since the second poll writes its values into the same link.DeviceState.
  const DeviceState before = link.DeviceState;
  clock.SleepMs(1200);
  Send({70});
  EXPECT_GT(link.DeviceState.Counter0, before.Counter0);
  EXPECT_GT(link.DeviceState.Counter1, before.Counter1);
  EXPECT_NE(link.DeviceState.Encoder, before.Encoder);
  EXPECT_NE(link.DeviceState.DigitalInputs, before.DigitalInputs);

  // A preset starts the counting again from the values sent.
  Send({60, 100, 0, 0, 0, 200, 0, 0, 0, 44, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The request carries the encoder first, then counter 0 and counter 1, four bytes each with the
  // low byte first: 44, 1, 0, 0 is 44 + 256 = 300.
  EXPECT_EQ(terminal.state().counter0, 200);
  EXPECT_EQ(terminal.state().counter1, 300);
  EXPECT_EQ(terminal.state().encoder, 100);
}

TEST_F(TerminalCommands, VersionQueryGivesTheFortyByteVersionRecord) {
  Send({99});
  ASSERT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.DeviceState.VersionText.View(), terminal.state().version);
  EXPECT_EQ(link.DeviceState.VersionText.size(), 40u);
  // The 31 characters include the space after 2026; the remaining nine of the 40 are covered by
  // the comparison with the terminal's own version above.
  EXPECT_EQ(link.DeviceState.VersionText.View().substr(0, 31), "QTN VOLMAR TERMINAL V3.12 2026 ");
}

// The 0 after 108 selects writing and the 1 selects reading. The first data byte is also 0, so a
// text that ended at a zero byte would lose the whole record.
TEST_F(TerminalCommands, NvramWriteThenReadKeepsEightBytesZerosIncluded) {
  Send({108, 0, 0, 8, 219, 51, 69, 171, 81, 41});
  EXPECT_EQ(link.StatusCode, 0);
  EXPECT_EQ(terminal.state().nvram, (std::array<uint8_t, 8>{0, 8, 219, 51, 69, 171, 81, 41}));

  link.DeviceState.NvramText.Clear();
  Send({108, 1});
  // The explicit length 8 is needed because the literal begins with a zero byte, and a string
  // built from the pointer alone would be empty.
  EXPECT_EQ(link.DeviceState.NvramText.View(), std::string("\0\x08\xDB\x33\x45\xAB\x51\x29", 8));
}

TEST_F(TerminalCommands, QueryAnswersWithTheDataText) {
  Send({57, 2, 4, 1});
  EXPECT_EQ(terminal.state().last_query, (Bytes{2, 4, 1}));
  EXPECT_EQ(link.DeviceState.DataText.Shown(), "SAYIM 0042");
  EXPECT_EQ(link.DeviceState.KeyGroup, 1);
}

// One request with the status it must be answered with. The check runs on the terminal's state
// after the reply, so a refused request can also show that it left older values alone.
struct CommandCase {
  const char* name;
  Bytes request;
  uint8_t status;
  std::function<void(const sim::TerminalState&)> check;
};

// The cases share one terminal and their order matters. The wrong check byte must leave output 1
// as the case before set it, the display and print cases read the EEPROM block written earlier,
// and the firmware block is refused with 5 until {9} has started programming. A case moved or
// inserted can change what later ones find.
TEST_F(TerminalCommands, EachCommandTakesEffectOrIsRefused) {
  const Bytes filler(64, 0x5C);
  const std::vector<CommandCase> cases = {
      {"display line", Concat({{12, 3}, Text("F1 Tusuna Basin     ")}), 0,
       [](auto& s) { EXPECT_EQ(s.display[2], "F1 Tusuna Basin     "); }},
      {"display line, row 9", {12, 9, 'x'}, 2, [](auto&) {}},
      {"outputs 1 and 2",
       {51, 0x33, 0xCC},
       0,
       [](auto& s) { EXPECT_TRUE(s.output1 && s.output2); }},
      {"output 1 only", {51, 0x31, 0xCE}, 0, [](auto& s) { EXPECT_TRUE(s.output1 && !s.output2); }},
      {"outputs, check byte wrong",
       {51, 0x30, 0xCE},
       2,
       [](auto& s) { EXPECT_TRUE(s.output1 && !s.output2); }},
      {"presets",
       {60, 2, 1, 0, 0, 16, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9, 9, 9, 9, 9},
       0,
       [](auto& s) {
         // The low byte comes first: 2 + 1 * 256 = 258. Four 0xFF bytes give -1, so the counters
         // are signed. The twelve bytes of the three presets are followed by eight 9s that show up
         // in none of them.
         EXPECT_EQ(s.encoder, 258);
         EXPECT_EQ(s.counter0, 16);
         EXPECT_EQ(s.counter1, -1);
       }},
      {"confirm",
       {54, 1, 4, 1},
       0,
       [](auto& s) {
         EXPECT_EQ(s.last_confirm, (Bytes{1, 4, 1}));
       }},
      {"mode on",
       {25, 5, 1},
       0,
       [](auto& s) {
         EXPECT_EQ(std::pair(s.mode_selector, s.mode), std::pair(uint8_t{5}, uint8_t{1}));
       }},
      {"mode off", {25, 5, 0}, 0, [](auto& s) { EXPECT_EQ(s.mode, 0); }},
      {"clock",
       {10, 0x09, 0x07, 0x14, 0x01, 0x05, 0x03, 0x24},
       0,
       [](auto& s) {
         // The bytes are kept as sent, two decimal digits to a byte. In the next case 0x0A has a
         // low digit above 9, so the request is refused and the seconds stay 0x09.
         EXPECT_EQ(s.clock, (sim::ClockFields{0x09, 0x07, 0x14, 0x01, 0x05, 0x03, 0x24}));
       }},
      {"clock, not BCD",
       {10, 0x0A, 0x07, 0x14, 0x01, 0x05, 0x03, 0x24},
       2,
       [](auto& s) { EXPECT_EQ(s.clock->seconds, 0x09); }},
      {"EEPROM block wraps at the top", Concat({{17, 0xDC, 0xFF}, filler}), 0,
       [](auto& s) {
         // The block starts at 0xFFDC, 36 bytes below the top. Those 36 end at 0xFFFF and the
         // other 28 go on at address 0, filling 0 to 27; byte 28 still holds the erased value.
         EXPECT_EQ(s.eeprom[0xFFDC], 0x5C);
         EXPECT_EQ(s.eeprom[0xFFFF], 0x5C);
         EXPECT_EQ(s.eeprom[27], 0x5C);
         EXPECT_EQ(s.eeprom[28], 0xFF);
       }},
      {"display from EEPROM",
       {67, 2, 19, 0xDC, 0xFF, 44},
       0,
       [](auto& s) {
         // Starting at column 19 of a 20 character row, two of the 44 characters fit. The filler
         // 0x5C is a backslash, so the row ends in two of them. The recorded command keeps the 44
         // as it was asked for.
         EXPECT_EQ(s.display[1], std::string(18, ' ') + "\\\\");
         EXPECT_EQ(s.last_display_command, (sim::DisplayCommand{2, 19, 0xFFDC, 44}));
       }},
      {"display from EEPROM, column 21", {67, 2, 21, 0, 0, 1}, 2, [](auto&) {}},
      {"EEPROM print",
       {115, 0xDC, 0xFF, 3, 0},
       0,
       [](auto& s) {
         EXPECT_EQ(s.last_eeprom_print, (sim::EepromPrint{0xFFDC, 3}));
         EXPECT_EQ(s.aux_sent, (Bytes{0x5C, 0x5C, 0x5C}));
       }},
      {"scrolling text",
       Concat({{122, 16, 0xAA, 4, 10, 4, 0}, Text("abc" + std::string(21, ' ')), {7}}), 0,
       [](auto& s) {
         // The byte before the 0 is the text's length less 20: here 4 goes with 3 + 21 = 24
         // characters.
         EXPECT_TRUE(s.scroll.active);
         EXPECT_EQ(s.scroll.row, 4);
         EXPECT_EQ(s.scroll.time, 10);
         EXPECT_EQ(s.scroll.text, "abc" + std::string(21, ' '));
       }},
      {"scrolling text reset", {122, 16, 0}, 0, [](auto& s) { EXPECT_FALSE(s.scroll.active); }},
      {"calibration and flags",
       {122, 0, 0xAA, 0x03, 0xE8, 0x0F},
       0,
       [](auto& s) {
         // The calibration has its high byte first, unlike the EEPROM addresses: 0x03 * 256 + 0xE8
         // = 1000.
         EXPECT_EQ(s.calibration, 1000);
         EXPECT_EQ(s.interface_flags, 0x0F);
       }},
      {"parameter block 5", {122, 5, 0xAA, 0}, 2, [](auto&) {}},
      {"RS232 data",
       {85, 'a', 'b'},
       0,
       [](auto& s) {
         // aux_sent keeps growing across cases, so the three bytes of the EEPROM print still stand
         // in front.
         EXPECT_EQ(s.aux_sent, (Bytes{0x5C, 0x5C, 0x5C, 'a', 'b'}));
       }},
      {"firmware block outside programming", Concat({{3, 0x00, 0x18}, filler}), 5,
       [](auto& s) { EXPECT_EQ(s.program_memory[0x1800], 0xFF); }},
      {"enter programming", {9}, 0, [](auto& s) { EXPECT_TRUE(s.programming); }},
      {"firmware block", Concat({{3, 0x40, 0x18}, filler}), 0,
       [](auto& s) {
         EXPECT_EQ(s.program_memory[0x1840], 0x5C);
         EXPECT_EQ(s.program_memory[0x187F], 0x5C);
       }},
      {"end programming", {6}, 0, [](auto& s) { EXPECT_FALSE(s.programming); }},
      {"EEPROM block cut short", {17, 0, 0, 1, 2}, 2, [](auto&) {}},
  };
  for (const CommandCase& c : cases) {
    Send(c.request);
    ASSERT_FALSE(link.LinkFailed) << c.name;
    EXPECT_EQ(LastRequest(), c.request) << c.name;
    EXPECT_EQ(link.StatusCode, c.status) << c.name;
    c.check(terminal.state());
  }
}

TEST_F(TerminalCommands, FirmwareRunLeavesTheImageAndChecksItsCrc) {
  for (const bool sound : {true, false}) {
    Send({9});
    // Block numbers count 64 byte steps: 96 * 64 = 0x1800 is the first address and 960 * 64 =
    // 0xF000 the last, 865 blocks in a run.
    for (uint32_t block = 96; block <= 960; ++block) {
      Bytes request = {3, static_cast<uint8_t>(block * 64 & 0xFF),
                       static_cast<uint8_t>(block * 64 >> 8)};
      // Command and address take three bytes, so 67 leaves 64 bytes of data, and request[3] is the
      // byte that lands on the block's own address.
      request.resize(67, 0xFF);
      if (block == 960) {  // the CRC of an all-0xFF program area, spoiled on the second run
        request[3] = sound ? 0x81 : 0x82;
        request[4] = 0x41;
      }
      link.ReplyWait = 25;
      Send(request);
      ASSERT_EQ(link.StatusCode, 0);
    }
    Send({6});
    EXPECT_EQ(terminal.state().firmware_crc_ok, sound);
    EXPECT_FALSE(terminal.state().programming);
    // This byte is the same in both runs, so a wrong CRC is reported but the image stays in
    // memory.
    EXPECT_EQ(terminal.state().program_memory[0xF001], 0x41);
  }
}

// The second text replaces the first, and its start time is taken from the state after that. With
// a time of 10 the 20 character window moves two places in 200 ms.
TEST_F(TerminalCommands, ScrollingTextMovesThroughItsRow) {
  Send(Concat({{122, 16, 0xAA, 1, 10, 1, 0}, Text(std::string(21, ' ')), {0}}));
  Send(Concat({{122, 16, 0xAA, 1, 10, 6, 0}, Text("VOLMAR" + std::string(20, ' ')), {0}}));
  const uint64_t start = terminal.state().scroll.started_us;
  EXPECT_EQ(terminal.ScrollWindow(start), "VOLMAR              ");
  EXPECT_EQ(terminal.ScrollWindow(start + 200'000), "LMAR                ");
}

// The count has its low byte first: 0x00, 0x10 is 4096 and 0x01, 0x10 is 4097. The refused print
// sends nothing and leaves the last accepted one on record.
TEST_F(TerminalCommands, EepromPrintTakesAtMost4096Bytes) {
  Send({115, 0x00, 0x00, 0x00, 0x10});
  ASSERT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.StatusCode, 0);
  EXPECT_EQ(terminal.state().aux_sent.size(), 4096u);

  Send({115, 0x00, 0x00, 0x01, 0x10});
  ASSERT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.StatusCode, 2);
  EXPECT_EQ(terminal.state().aux_sent.size(), 4096u);
  EXPECT_EQ(terminal.state().last_eeprom_print, (sim::EepromPrint{0, 4096}));
}

TEST_F(TerminalCommands, UnknownCommandAnswersStatusFour) {
  Send({200, 1, 2});
  ASSERT_FALSE(link.LinkFailed);
  EXPECT_EQ(link.StatusCode, 4);
  EXPECT_EQ(listener.status, "Tanımsız Komut");
}

// 0xAA is also the byte that is doubled on the line, so this covers that path too. The counter
// check shows that the extra byte does not shift the fields around it.
TEST_F(TerminalCommands, MotorByteRidesOnEveryReplyWhenSet) {
  terminal.state().motor = 0xAA;
  Send({70});
  ASSERT_FALSE(link.LinkFailed);
  EXPECT_EQ(listener.motor, 0xAA);
  EXPECT_EQ(link.DeviceState.Counter0, terminal.state().counter0);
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
  // The answered request to 0xAA adds nothing to this difference; the one to address 2 adds 1,
  // although it went out three times.
  EXPECT_EQ(link.LinkCounters.TPS - link.LinkCounters.HPS, 1);

  ASSERT_EQ(line.Requests().size(), 4u);  // one to 0xAA, three attempts to 2
  EXPECT_EQ(line.Requests()[0].address, 0xAA);
  EXPECT_EQ(line.Requests()[3].address, 2);
  EXPECT_EQ(line.Requests()[3].payload, Bytes{70});
}

}  // namespace
}  // namespace volmar::testing
