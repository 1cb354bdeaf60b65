// The in-memory line on virtual time: line times, reply pacing, and which
// ports hear the terminals.
#include <cerrno>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/sim_fixture.h"

namespace volmar::testing {
namespace {

// Command 70 to terminal 1. The CRC of the single byte 0x46 is 0xF281 and goes out low byte first.
const Bytes kPollFrame = {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2};

TEST(InMemoryLine, WriteTakesTheLineTimeAndReplyBytesArriveOneByteTimeApart) {
  VirtualClock clock;
  sim::SimulatedLine line;
  sim::Terminal& terminal = line.AddTerminal(1);
  terminal.state().motor = 9;
  sim::InMemoryPorts ports(clock, line);
  auto port = ports.Open("com1:").port;
  ASSERT_TRUE(port && port->Configure(9600));
  // No rate was set on the line, so it takes the rate of the port. Where a test calls set_baud
  // first, configuring a port leaves the line's rate alone.
  EXPECT_EQ(line.baud(), 9600u);

  port->Write(kPollFrame.data(), kPollFrame.size());
  const uint64_t byte_us = ByteTimeUs(9600);
  EXPECT_EQ(clock.NowUs(), 8 * byte_us);  // the write returns once the frame has left
  ASSERT_EQ(line.Requests().size(), 1u);
  // A request is stamped with the moment its last byte arrives, not with the start of the write.
  EXPECT_EQ(line.Requests()[0].time_us, 8 * byte_us);

  // 1 ms to answer, then the first byte takes its own line time.
  clock.AdvanceUs(1000 + byte_us - 1);
  // The clock stands one microsecond before the first byte is complete, and a byte counts as
  // waiting only once it has fully arrived.
  EXPECT_EQ(port->Waiting(), 0u);
  clock.AdvanceUs(1);
  EXPECT_EQ(port->Waiting(), 1u);
  // Two more byte times bring exactly two more bytes, so three are waiting.
  clock.AdvanceUs(2 * byte_us);
  EXPECT_EQ(port->Waiting(), 3u);

  uint8_t first[2] = {};
  EXPECT_EQ(port->Read(first, 2), 2);
  EXPECT_EQ(first[0], 0xAA);
  EXPECT_EQ(port->Waiting(), 1u);  // unread bytes stay queued
  // At 9600 baud 100 ms is room for about 96 bytes, enough for the rest of the reply to come in.
  clock.SleepMs(100);
  EXPECT_GT(port->Waiting(), 20u);
}

TEST(InMemoryLine, PortsThatDoNotMatchTheLineHearNothing) {
  VirtualClock clock;
  sim::SimulatedLine line;
  line.AddTerminal(1);
  line.set_baud(57600);
  sim::InMemoryPorts ports(clock, line);

  // Never configured, this port has no rate that could match the line, so its bytes reach no
  // terminal.
  auto unconfigured = ports.Open("com1:").port;
  unconfigured->Write(kPollFrame.data(), kPollFrame.size());
  EXPECT_TRUE(line.Requests().empty());
  // Closes the port. The name can be open only once, so opening com1: again below would otherwise
  // fail as busy.
  unconfigured.reset();

  auto slow = ports.Open("com1:").port;
  slow->Configure(19200);
  slow->Write(kPollFrame.data(), kPollFrame.size());
  clock.SleepMs(50);
  EXPECT_TRUE(line.Requests().empty());
  EXPECT_EQ(slow->Waiting(), 0u);

  // The same open port is heard as soon as its rate matches. The one request counted below also
  // shows that the earlier writes were not kept and delivered late.
  slow->Configure(57600);
  slow->Write(kPollFrame.data(), kPollFrame.size());
  clock.SleepMs(50);
  EXPECT_EQ(line.Requests().size(), 1u);
  EXPECT_GT(slow->Waiting(), 0u);
}

TEST(InMemoryLine, OpeningFailsForUnknownNamesOpenPortsAndWhenTold) {
  VirtualClock clock;
  sim::SimulatedLine line;
  sim::InMemoryPorts ports(clock, line);
  const OpenedPort unknown = ports.Open("com3:");
  EXPECT_EQ(unknown.port, nullptr);
  EXPECT_EQ(unknown.status.error, PortError::Missing);
  auto first = ports.Open("com1:").port;
  ASSERT_NE(first, nullptr);
  const OpenedPort again = ports.Open("com1:");
  EXPECT_EQ(again.port, nullptr);
  EXPECT_EQ(again.status.error, PortError::Busy);
  // Destroying the port frees its name for the next open.
  first.reset();
  EXPECT_NE(ports.Open("com1:").port, nullptr);

  ports.SetOpenFails("com2:", true);
  EXPECT_EQ(ports.Open("com2:").port, nullptr);
  // A specific error with its errno value replaces the plain failure. Setting SetOpenFails to
  // false afterwards lifts this one as well.
  ports.SetOpenError("com2:", {PortError::PermissionDenied, EACCES});
  EXPECT_EQ(ports.Open("com2:").status.error, PortError::PermissionDenied);
  ports.SetOpenFails("com2:", false);
  EXPECT_NE(ports.Open("com2:").port, nullptr);
}

TEST(InMemoryLine, MainPortCanBeCom2) {
  VirtualClock clock;
  sim::SimulatedLine line;
  line.AddTerminal(1);
  sim::InMemoryPorts ports(clock, line);
  // The terminals sit behind com1: unless told otherwise, so the name is changed before the link
  // opens its port.
  ports.set_main_port_name("com2:");
  Link link(clock, ports);
  ASSERT_TRUE(link.SetupMainPort(ComPort::Com2, 19200).ok());
  link.UseBaudReplyWait();
  link.RequestBuffer[0] = 99;
  // The arguments are the request's length, one byte, and the terminal's address.
  link.Transact(1, 1);
  EXPECT_FALSE(link.LinkFailed);
  EXPECT_EQ(line.baud(), 19200u);
}

TEST(InMemoryLine, RequestLogKeepsTheRecentRequestsWhenLimited) {
  sim::SimulatedLine line;
  line.set_log_limit(2);
  // Fed straight into the line with made-up times from 1 to 5, so each log entry can be told by
  // its time.
  for (uint64_t t = 1; t <= 5; ++t) line.FromConsole(kPollFrame.data(), kPollFrame.size(), t);
  ASSERT_GE(line.Requests().size(), 2u);
  // The log may run past its limit before it is cut, so the size is held to at least 2 and below
  // twice the limit rather than to exactly 2.
  ASSERT_LT(line.Requests().size(), 4u);
  EXPECT_EQ(line.Requests().back().time_us, 5u);
  EXPECT_EQ(line.Requests()[line.Requests().size() - 2].time_us, 4u);
}

}  // namespace
}  // namespace volmar::testing
