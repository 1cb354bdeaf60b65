// The terminal's auxiliary RS232 port, wired to the console's AuxPort: data
// the terminal sends out, and data it receives and reports as record 14.
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/link_seam.h"
#include "tests/support/sim_fixture.h"

namespace volmar::testing {
namespace {

class AuxPort : public SimFixture {
 protected:
  AuxPort() { EXPECT_TRUE(link.SetupAuxPort(ComPort::Com1).ok()); }

  Bytes ReadAux() {
    Bytes bytes(link.AuxPort->Waiting());
    bytes.resize(static_cast<size_t>(std::max(0L, link.AuxPort->Read(bytes.data(), bytes.size()))));
    return bytes;
  }
  void WriteAux(const Bytes& bytes) { link.AuxPort->Write(bytes.data(), bytes.size()); }
};

TEST_F(AuxPort, DataOfCommand85LeavesAt9600Baud) {
  Bytes request = {85};
  for (uint8_t a = 1; a <= 32; ++a) request.push_back(static_cast<uint8_t>(4 * a + 1));
  link.ReplyWait = 10;
  Send(request);
  ASSERT_FALSE(link.LinkFailed);
  // 10 ms after the reply wait began: about nine bytes at 9600 baud.
  EXPECT_LT(link.AuxPort->Waiting(), 11u);
  EXPECT_GT(link.AuxPort->Waiting(), 7u);
  clock.SleepMs(50);
  EXPECT_EQ(ReadAux(), Bytes(request.begin() + 1, request.end()));
  EXPECT_EQ(terminal.state().aux_sent, Bytes(request.begin() + 1, request.end()));
}

TEST_F(AuxPort, ALineFromTheConsoleIsReportedInTheNextReply) {
  WriteAux({'c', 13, 10});
  clock.SleepMs(50);
  Send({70});
  EXPECT_EQ(link.DeviceState.ExtDataText.View(), std::string("Veritipi=1 / c\0", 15));
  EXPECT_EQ(terminal.state().aux_received, (Bytes{'c', 13, 10}));

  // Reported once: the next reply carries no record 14.
  link.DeviceState.ExtDataText.Clear();
  Send({12, 1, 'x'});
  EXPECT_TRUE(link.DeviceState.ExtDataText.empty());

  // Any reply carries it, not only a poll's.
  WriteAux({'d', 13, 10});
  clock.SleepMs(50);
  Send({12, 1, 'x'});
  EXPECT_EQ(link.DeviceState.ExtDataText.View(), std::string("Veritipi=1 / d\0", 15));
}

TEST_F(AuxPort, ALongTextIsSpreadOverRepliesThatFit) {
  const Bytes text(220, 'q');
  WriteAux(text);
  clock.SleepMs(300);
  size_t reported = 0;
  for (int poll = 0; poll < 5; ++poll) {
    link.DeviceState.ExtDataText.Clear();
    Send({70});
    ASSERT_FALSE(link.LinkFailed);
    // The console decodes the whole area: record 14, the last, arrived.
    ASSERT_FALSE(link.DeviceState.ExtDataText.empty()) << poll;
    reported +=
        LinkSeam::ReplyArea(link)[5] - 17 - 3u;  // L less the poll records and record 14's frame
  }
  EXPECT_EQ(reported, text.size());
  EXPECT_TRUE(terminal.pending_aux_text().empty());
}

TEST_F(AuxPort, ShortedRxTxReportsWhatTheTerminalSent) {
  terminal.faults().aux_short = true;
  Send({85, 5, 9, 17});
  clock.SleepMs(50);
  EXPECT_EQ(ReadAux(), (Bytes{5, 9, 17}));
  Send({85, 6, 10, 14});
  EXPECT_EQ(link.DeviceState.ExtDataText.View(), std::string("Veritipi=1 / \x05\x09\x11\0", 17));
}

TEST_F(AuxPort, OnlyTheWiredTerminalReachesTheAuxPort) {
  line.AddTerminal(2);
  Send({85, 1, 2, 3}, 2);
  clock.SleepMs(50);
  EXPECT_EQ(link.AuxPort->Waiting(), 0u);
  EXPECT_EQ(line.terminal(2).state().aux_sent, (Bytes{1, 2, 3}));

  line.set_aux_terminal(2);
  Send({85, 4}, 2);
  clock.SleepMs(50);
  EXPECT_EQ(ReadAux(), Bytes{4});
}

// A demo left running holds its memory: with the line's logs bounded, each
// terminal's record of its auxiliary traffic keeps only the recent bytes,
// while the traffic itself is untouched.
TEST_F(AuxPort, BoundedLogsKeepTheRecentAuxBytesOfEveryTerminal) {
  line.set_log_limit(4);
  sim::Terminal& added_later = line.AddTerminal(2);
  line.set_aux_terminal(2);
  for (uint8_t a = 0; a < 3; ++a) {
    Send({85, uint8_t(10 * a + 1), uint8_t(10 * a + 2), uint8_t(10 * a + 3)}, 1);
    Send({85, uint8_t(10 * a + 4), uint8_t(10 * a + 5), uint8_t(10 * a + 6)}, 2);
  }
  // Nine bytes each: cut to the last four when the eighth came.
  EXPECT_EQ(terminal.state().aux_sent, (Bytes{12, 13, 21, 22, 23}));
  EXPECT_EQ(added_later.state().aux_sent, (Bytes{15, 16, 24, 25, 26}));
  clock.SleepMs(50);
  EXPECT_EQ(ReadAux(), (Bytes{4, 5, 6, 14, 15, 16, 24, 25, 26}));

  WriteAux({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 13, 10});
  clock.SleepMs(50);
  Send({70}, 2);
  EXPECT_EQ(added_later.state().aux_received, (Bytes{'e', 'f', 'g', 'h', 13, 10}));
  // The report of the received line is whole.
  EXPECT_EQ(link.DeviceState.ExtDataText.View(), std::string("Veritipi=1 / abcdefgh\0", 22));
}

}  // namespace
}  // namespace volmar::testing
