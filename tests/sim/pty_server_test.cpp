// The terminals behind pseudo-terminals on real time, reached through the
// console's own POSIX ports. Real time: the waits are generous on purpose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/clock.h"
#include "link/link.h"
#include "link/port/posix_port.h"
#include "sim/pty_server.h"

namespace volmar::testing {
namespace {

class PtyServerTest : public ::testing::Test {
 protected:
  PtyServerTest() {
    // A constructor cannot use a fatal assertion. If the server did not start, ports and link stay
    // null, so each test must assert server.ok() before it touches link.
    if (!server.ok()) return;
    ports = std::make_unique<PosixPortProvider>(
        std::map<std::string, std::string, std::less<>>{{"com1:", server.MainPath()},
                                                        {"com2:", server.AuxPath()}},
        clock);
    link = std::make_unique<Link>(clock, *ports);
  }

  SystemClock clock;
  sim::PtyServer server;
  // The link is built on the ports and the clock, and members are destroyed in reverse order.
  // Declared in this order, the link goes first and never outlives what it uses.
  std::unique_ptr<PosixPortProvider> ports;
  std::unique_ptr<Link> link;
};

TEST_F(PtyServerTest, AnswersTheConsoleOverThePseudoTerminal) {
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(link->SetupMainPort(ComPort::Com1, 57600).ok());
  link->ReplyWait = 200;
  link->RequestBuffer[0] = 99;
  link->Transact(1, 1);
  ASSERT_FALSE(link->LinkFailed);
  // Only the first 30 characters are compared, so whatever follows them in the version text is
  // left open.
  EXPECT_EQ(link->DeviceState.VersionText.View().substr(0, 30), "QTN VOLMAR TERMINAL V3.12 2026");

  server.WithLine([](sim::SimulatedLine& line) { line.terminal(1).PressKey(205); });
  link->RequestBuffer[0] = 70;
  link->Transact(1, 1);
  ASSERT_FALSE(link->LinkFailed);
  EXPECT_EQ(link->DeviceState.KeyCode, 205);
  // One attempt for each exchange. A reply missed on real time would show here as a third.
  EXPECT_EQ(link->LinkCounters.TPS, 2);

  const size_t heard =
      server.WithLine([](sim::SimulatedLine& line) { return line.Requests().size(); });
  // The terminals' side agrees with the console's count: no request was lost or heard twice.
  EXPECT_EQ(heard, 2u);
}

TEST_F(PtyServerTest, AuxiliaryPortCarriesDataBothWays) {
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(link->SetupMainPort(ComPort::Com1, 57600).ok());
  // Com1 is the main port here. The auxiliary data runs over com2:, which the fixture maps to the
  // server's auxiliary path.
  ASSERT_TRUE(link->SetupAuxPort(ComPort::Com1).ok());
  link->ReplyWait = 200;

  const std::vector<uint8_t> data = {5, 9, 13, 17};
  link->RequestBuffer[0] = 85;
  std::copy(data.begin(), data.end(), link->RequestBuffer.begin() + 1);
  link->Transact(5, 1);
  ASSERT_FALSE(link->LinkFailed);
  clock.SleepMs(100);
  // Larger than the four bytes expected, so surplus bytes would show in the count. The command
  // byte 85 is not passed on.
  std::vector<uint8_t> got(64);
  const long n = link->AuxPort->Read(got.data(), got.size());
  ASSERT_EQ(n, 4);
  got.resize(4);
  EXPECT_EQ(got, data);

  const uint8_t line_of_text[] = {'c', 13, 10};
  link->AuxPort->Write(line_of_text, sizeof line_of_text);
  clock.SleepMs(100);
  link->RequestBuffer[0] = 70;
  link->Transact(1, 1);
  ASSERT_FALSE(link->LinkFailed);
  // The length 15 takes in the closing zero byte, which a plain literal would drop. The CR and LF
  // that end the line are not part of the text.
  EXPECT_EQ(link->DeviceState.ExtDataText.View(), std::string("Veritipi=1 / c\0", 15));
}

}  // namespace
}  // namespace volmar::testing
