// The real port layer over a pseudo-terminal pair, on real time: the far
// side (the master) plays the terminal.
#include "posix_port.h"
#include "bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "link.h"
#include "recording_listener.h"
#include "reply_frames.h"

namespace volmar::testing {
namespace {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    path_ = name;
    termios raw{};
    ::tcgetattr(master_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master_, TCSANOW, &raw);
  }
  ~PseudoTerminal() {
    ::close(slave_);
    ::close(master_);
  }
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  int slave() const { return slave_; }

  // What arrives at the master until `ms` of quiet, or `count` bytes.
  Bytes ReadMaster(int ms = 200, size_t count = SIZE_MAX) {
    Bytes out;
    pollfd in{master_, POLLIN, 0};
    while (out.size() < count && ::poll(&in, 1, ms) > 0) {
      uint8_t buffer[512];
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
      ms = 50;
    }
    return out;
  }
  void WriteMaster(const Bytes& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Bytes a line discipline would eat or change: CR, XON, XOFF, 0xAA, 0xFF, ^C, ^D, DEL.
const Bytes kTouchy{0x0D, 0x0A, 0x11, 0x13, 0xAA, 0xFF, 0x03, 0x04, 0x7F, 0x00};

TEST(PosixPort, RawModeBothWays) {
  PseudoTerminal pty;
  SystemClock clock;
  auto port = PosixPort::Open(pty.path(), clock);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->Configure(57600));

  port->Write(kTouchy.data(), kTouchy.size());
  EXPECT_EQ(pty.ReadMaster(), kTouchy);

  pty.WriteMaster(kTouchy);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(port->Waiting(), kTouchy.size());
  Bytes got(kTouchy.size());
  EXPECT_EQ(port->Read(got.data(), got.size()), static_cast<long>(kTouchy.size()));
  EXPECT_EQ(got, kTouchy);
  EXPECT_EQ(port->Read(got.data(), got.size()), 0);  // nothing waits: no block
}

TEST(PosixPort, SecondOpenFailsWhileOpen) {
  PseudoTerminal pty;
  SystemClock clock;
  auto first = PosixPort::Open(pty.path(), clock);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PosixPort::Open(pty.path(), clock), nullptr);
  first.reset();
  EXPECT_NE(PosixPort::Open(pty.path(), clock), nullptr);
  EXPECT_EQ(PosixPort::Open("/dev/null", clock), nullptr);  // not a serial line
  EXPECT_EQ(PosixPort::Open("/dev/volmar-no-such-port", clock), nullptr);
}

TEST(PosixPort, SetupReadsBack8N1AtEveryBaud) {
  const std::pair<uint32_t, speed_t> table[] = {
      {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  PseudoTerminal pty;
  SystemClock clock;
  PosixPortProvider ports({{"com1:", pty.path()}, {"com2:", "/dev/volmar-no-such-port"}}, clock);
  for (const auto& [baud, speed] : table) {
    Link link(clock, ports);
    const PortSetupResult result = link.SetupMainPort(ComPort::Com1, baud);
    ASSERT_TRUE(result.ok) << baud;
    termios settings{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &settings), 0);
    EXPECT_EQ(::cfgetospeed(&settings), speed);
    EXPECT_EQ(::cfgetispeed(&settings), speed);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(link.SetupAuxPort(ComPort::Com1).ok, false);  // com2: does not exist
  }
}

TEST(PosixPort, ExchangeWithATerminalOnTheFarSide) {
  PseudoTerminal pty;
  SystemClock clock;
  PosixPortProvider ports({{"com1:", pty.path()}}, clock);
  testing::RecordingListener listener;
  auto link = std::make_unique<Link>(clock, ports, &listener);
  ASSERT_TRUE(link->SetupMainPort(ComPort::Com1, 115200).ok);
  link->ReplyWait = 25;

  // Stale bytes wait before the exchange: they must be drained, not taken.
  pty.WriteMaster({0xAA, 0x00, 0x00, 0x02, 0x00});
  std::atomic<bool> answered{false};
  Bytes request;
  std::thread terminal([&] {
    request = pty.ReadMaster(1000, 8);
    pty.WriteMaster(testing::ReplyFrame({.records = Bytes{10, 0xAA, 5, 0x0D, 0x11, 0x13, 0xFF}}));
    answered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  link->RequestBuffer[0] = 70;
  link->Transact(1, 1);
  terminal.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(request, (Bytes{0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2}));
  EXPECT_FALSE(link->LinkFailed);
  EXPECT_EQ(listener.status, "Tamam");
  EXPECT_EQ(link->DeviceState.DigitalInputs, 0xAA);
  EXPECT_EQ(link->DeviceState.Counter0, static_cast<int32_t>(0xFF13110D));
}

}  // namespace
}  // namespace volmar::testing
