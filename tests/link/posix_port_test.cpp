// The real port layer over a pseudo-terminal pair, on real time: the far
// side (the master) plays the terminal.
#include "link/port/posix_port.h"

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
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "link/link.h"
#include "tests/support/bytes.h"
#include "tests/support/link_seam.h"
#include "tests/support/recording_listener.h"
#include "tests/support/reply_frames.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_folder.h"

namespace volmar::testing {
namespace {

// A pseudo-terminal pair for one test. The port under test opens the slave by its path, while the
// test reads and writes the master. The slave descriptor held here keeps the line alive when a
// port closes, so the same path can be opened again.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[256] = {};
    // On failure both descriptors stay -1 and the path stays empty.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    path_ = name;
    // The pair starts raw, so nothing is echoed or translated before a port has set its own mode.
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
  // The terminal's side hangs up.
  void CloseMaster() {
    ::close(master_);
    // With -1 the destructor's close does nothing. The old number could by then belong to another
    // descriptor, which must not be closed.
    master_ = -1;
  }

  // What arrives at the master until `ms` of quiet, or `count` bytes.
  Bytes ReadMaster(int ms = 200, size_t count = SIZE_MAX) {
    Bytes out;
    pollfd in{master_, POLLIN, 0};
    // Three things end the loop: enough bytes, a poll that times out, or a failed read. A caller
    // that knows the length passes `count` and gets its bytes without waiting for the quiet time.
    while (out.size() < count && ::poll(&in, 1, ms) > 0) {
      uint8_t buffer[512];
      // The read never asks for more than is still missing, so bytes beyond `count` stay in the
      // master for a later call.
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
      // The long wait is for the first bytes only; once some have come, a gap of 50 ms counts as
      // the end.
      ms = 50;
    }
    return out;
  }
  void WriteMaster(const Bytes& bytes) {
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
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
  // The comparison is exact, so added bytes fail it too: with output processing on, 0x0A could
  // arrive as 0x0D 0x0A.
  EXPECT_EQ(pty.ReadMaster(), kTouchy);

  pty.WriteMaster(kTouchy);
  // Waiting does not block, so the bytes get a moment to reach the slave's input queue before they
  // are counted.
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
  // The hold on the path ends with the port object, so the next open succeeds. That port is a
  // temporary and is gone again by the end of its own statement.
  first.reset();
  EXPECT_NE(PosixPort::Open(pty.path(), clock), nullptr);
  EXPECT_EQ(PosixPort::Open("/dev/null", clock), nullptr);  // not a serial line
  EXPECT_EQ(PosixPort::Open("/dev/volmar-no-such-port", clock), nullptr);
}

// Why an open failed, with the system's own error behind it.
struct OpenFailureCase {
  const char* name;
  std::string path;
  PortError error;
  // The errno behind the failure. The test also derives the expected message text from it.
  int system_error;
};

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, SaysWhy) {
  SystemClock clock;
  PortStatus status;
  EXPECT_EQ(PosixPort::Open(GetParam().path, clock, &status), nullptr);
  EXPECT_EQ(status.error, GetParam().error);
  EXPECT_EQ(status.system_error, GetParam().system_error);
  EXPECT_EQ(status.SystemText(), std::generic_category().message(GetParam().system_error));
}

// EISDIR is what the system answers when a directory is opened for writing. It has no kind of its
// own here and is reported as Failed.
INSTANTIATE_TEST_SUITE_P(
    Paths, OpenFailure,
    ::testing::Values(OpenFailureCase{"Missing", "/dev/volmar-no-such-port", PortError::Missing,
                                      ENOENT},
                      OpenFailureCase{"NotATerminal", "/dev/null", PortError::NotATerminal, ENOTTY},
                      // Not writable by anyone, root included.
                      OpenFailureCase{"PermissionDenied", "/sys/devices/system/cpu/online",
                                      PortError::PermissionDenied, EACCES},
                      OpenFailureCase{"Directory", "/", PortError::Failed, EISDIR}),
    RowName<OpenFailureCase>);

TEST(PosixPort, AHeldPortIsBusyAndAnUnknownNameMissing) {
  PseudoTerminal pty;
  SystemClock clock;
  // The provider maps the names a caller uses to device paths; a name outside this map is unknown
  // to it.
  PosixPortProvider ports({{"com1:", pty.path()}}, clock);
  const OpenedPort first = ports.Open("com1:");
  ASSERT_NE(first.port, nullptr);
  EXPECT_TRUE(first.status.ok());

  const OpenedPort second = ports.Open("com1:");
  EXPECT_EQ(second.port, nullptr);
  EXPECT_EQ(second.status.error, PortError::Busy);
  // The exclusive mark refuses others (EBUSY); root passes it and meets the lock.
  EXPECT_EQ(second.status.system_error, ::geteuid() == 0 ? EWOULDBLOCK : EBUSY);

  const OpenedPort unknown = ports.Open("com2:");
  EXPECT_EQ(unknown.port, nullptr);
  EXPECT_EQ(unknown.status.error, PortError::Missing);
  // The name is not in the map, so no system call has failed: the error number is 0 and the text
  // empty. A mapped path that does not exist is Missing as well, but carries ENOENT.
  EXPECT_EQ(unknown.status.system_error, 0);
  EXPECT_EQ(unknown.status.SystemText(), "");
}

TEST(PosixPort, SetupCarriesTheReasonAndARefusedBaudIsSettingsRefused) {
  PseudoTerminal pty;
  SystemClock clock;
  PosixPortProvider ports({{"com1:", pty.path()}, {"com2:", "/dev/null"}}, clock);
  Link link(clock, ports);
  // The aux port is the one the main port does not use: with Com1 given as the main port, com2: is
  // opened, which leads to /dev/null here.
  const PortSetupResult aux = link.SetupAuxPort(ComPort::Com1);
  EXPECT_FALSE(aux.ok());
  EXPECT_STREQ(aux.port_name, "com2:");
  EXPECT_EQ(aux.status.error, PortError::NotATerminal);

  // 4800 is refused with EINVAL. The rates that must be accepted are in the table of
  // SetupReadsBack8N1AtEveryBaud.
  const PortSetupResult main = link.SetupMainPort(ComPort::Com1, 4800);
  EXPECT_EQ(main.status.error, PortError::SettingsRefused);
  EXPECT_EQ(main.status.system_error, EINVAL);
  EXPECT_NE(LinkSeam::MainPort(link), nullptr);  // it opened; only its settings were refused
}

TEST(PosixPort, AWriteWithNoFarSideFailsAndTheExchangeKeepsIt) {
  PseudoTerminal pty;
  SystemClock clock;
  PosixPortProvider ports({{"com1:", pty.path()}}, clock);
  Link link(clock, ports);
  ASSERT_TRUE(link.SetupMainPort(ComPort::Com1, 115200).ok());
  link.ReplyWait = 5;
  link.RequestBuffer[0] = 70;
  link.Transact(1, 1);
  // Nobody answers this request, yet the write counts as good: LastWrite tells whether the bytes
  // could be sent, not whether a reply came.
  EXPECT_TRUE(LinkSeam::LastWrite(link).ok());

  pty.CloseMaster();
  link.Transact(1, 1);
  // With the master closed, the system refuses a write to the slave with EIO. Transact returns no
  // status here, so the reason is read from what the link kept.
  EXPECT_EQ(LinkSeam::LastWrite(link).error, PortError::Gone);
  EXPECT_EQ(LinkSeam::LastWrite(link).system_error, EIO);
  EXPECT_TRUE(link.LinkFailed);
}

// How many descriptors the process holds.
size_t OpenDescriptors() {
  // Listing the directory opens a descriptor of its own, which is counted too. It adds one to each
  // result, so it cancels out when two results are compared.
  const std::filesystem::directory_iterator entries("/proc/self/fd");
  return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

// The first call after the far side hung up, and the error it meets.
struct DeadDeviceCase {
  const char* name;
  std::function<void(Port&)> call;
  // The errno that Lost must report after this call.
  int system_error;  // 0: the descriptor read end of file and polled hung up
};

class DeadDevice : public ::testing::TestWithParam<DeadDeviceCase> {};

TEST_P(DeadDevice, IsNoticedByTheFirstCallAndClosedAtOnce) {
  PseudoTerminal pty;
  SystemClock clock;
  // Taken after the pair was opened, so the difference further down is the port's alone. An open
  // port must hold exactly one descriptor.
  const size_t before = OpenDescriptors();
  auto port = PosixPort::Open(pty.path(), clock);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->Configure(115200));
  ASSERT_EQ(OpenDescriptors(), before + 1);
  EXPECT_TRUE(port->Lost().ok());

  pty.CloseMaster();
  // Counted anew because closing the master has itself taken one away. If `before` was 10, the
  // open port makes it 11, the closed master 10, and the call that notices the loss must leave 9.
  const size_t held = OpenDescriptors();
  GetParam().call(*port);
  EXPECT_EQ(port->Lost().error, PortError::Gone);
  EXPECT_EQ(port->Lost().system_error, GetParam().system_error);
  EXPECT_EQ(OpenDescriptors(), held - 1);

  // From now on every call fails without asking the system.
  uint8_t byte = 0;
  EXPECT_EQ(port->Waiting(), 0u);
  // The read gives -1, not the 0 that means nothing waits, so a caller can tell a dead line from a
  // quiet one. Waiting has no such value and reports 0 bytes.
  EXPECT_EQ(port->Read(&byte, 1), -1);
  EXPECT_EQ(port->Write(&byte, 1).error, PortError::Gone);
  EXPECT_EQ(port->Configure(9600).error, PortError::Gone);
  // The count must not fall further: closing the same number twice could hit a descriptor opened
  // in the meantime.
  EXPECT_EQ(OpenDescriptors(), held - 1);
}

// Each row makes a different call the first one after the hang-up, since any of the four may be
// the one that notices it. A read on a hung-up line returns end of file and sets no errno, hence
// the 0 in that row; the other three meet EIO.
INSTANTIATE_TEST_SUITE_P(
    FirstCall, DeadDevice,
    ::testing::Values(DeadDeviceCase{"Waiting", [](Port& port) { (void)port.Waiting(); }, EIO},
                      DeadDeviceCase{"Read",
                                     [](Port& port) {
                                       uint8_t bytes[16];
                                       EXPECT_EQ(port.Read(bytes, sizeof bytes), -1);
                                     },
                                     0},
                      DeadDeviceCase{"Write",
                                     [](Port& port) {
                                       const uint8_t byte = 0x46;
                                       EXPECT_EQ(port.Write(&byte, 1).error, PortError::Gone);
                                     },
                                     EIO},
                      DeadDeviceCase{"Configure",
                                     [](Port& port) {
                                       EXPECT_EQ(port.Configure(57600).error, PortError::Gone);
                                     },
                                     EIO}),
    RowName<DeadDeviceCase>);

TEST(PosixPort, APathOpensAgainUnlessItIsAPseudoTerminalsOwnNode) {
  PseudoTerminal pty;
  ScratchFolder folder;
  const std::string bound = folder.Path("ttyUSB0");
  // The link plays a device name that lasts while the terminal behind it may change.
  ASSERT_EQ(::symlink(pty.path().c_str(), bound.c_str()), 0);
  SystemClock clock;
  // Both names lead to the same slave, one through the link and one by its own path.
  PosixPortProvider ports({{"com1:", bound}, {"com2:", pty.path()}}, clock);

  OpenedPort through_name = ports.Open("com1:");
  ASSERT_NE(through_name.port, nullptr);
  ASSERT_TRUE(through_name.reopen);
  // The first port has to go before the reopen, which would otherwise find the line held by it.
  through_name.port.reset();
  const OpenedPort again = through_name.reopen();
  EXPECT_NE(again.port, nullptr);
  // The device is reported under the bound name, not under the path the link leads to. The result
  // also carries a new way back, so a second loss can be handled like the first.
  EXPECT_EQ(again.device, bound);
  EXPECT_TRUE(again.reopen);

  OpenedPort own_node = ports.Open("com2:");
  EXPECT_EQ(own_node.port, nullptr);  // held through com1:
  EXPECT_FALSE(own_node.reopen);
}

TEST(PosixPort, ALiveLineWithNothingWaitingIsNoEnd) {
  PseudoTerminal pty;
  SystemClock clock;
  auto port = PosixPort::Open(pty.path(), clock);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->Configure(115200));
  uint8_t bytes[16];
  // The counterpart to DeadDevice: a read that brings nothing gives 0 while the master is open,
  // and must not be taken for a hang-up.
  EXPECT_EQ(port->Read(bytes, sizeof bytes), 0);
  EXPECT_EQ(port->Waiting(), 0u);
  EXPECT_TRUE(port->Lost().ok());
}

TEST(PortError, EachHasItsText) {
  const std::pair<PortError, const char*> table[] = {
      {PortError::None, "no error"},
      {PortError::Missing, "missing"},
      {PortError::NotATerminal, "not a terminal"},
      {PortError::Busy, "busy"},
      {PortError::PermissionDenied, "permission denied"},
      {PortError::SettingsRefused, "settings refused"},
      {PortError::WriteFailed, "write failed"},
      {PortError::Gone, "gone"},
      {PortError::Failed, "failed"},
  };
  for (const auto& [error, text] : table) EXPECT_STREQ(PortErrorText(error), text);
}

TEST(PosixPort, SetupReadsBack8N1AtEveryBaud) {
  // The B constants are codes and need not equal the rate they stand for, so each rate is paired
  // with its constant.
  const std::pair<uint32_t, speed_t> table[] = {
      {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  PseudoTerminal pty;
  SystemClock clock;
  PosixPortProvider ports({{"com1:", pty.path()}, {"com2:", "/dev/volmar-no-such-port"}}, clock);
  for (const auto& [baud, speed] : table) {
    // The link lives for one round only. Its port has to be closed before the next round opens
    // com1: again, or that open would find it busy.
    Link link(clock, ports);
    const PortSetupResult result = link.SetupMainPort(ComPort::Com1, baud);
    ASSERT_TRUE(result.ok()) << baud;
    termios settings{};
    // Settings belong to the line and not to a descriptor, so the slave descriptor of the test
    // sees what the port has set through its own.
    ASSERT_EQ(::tcgetattr(pty.slave(), &settings), 0);
    EXPECT_EQ(::cfgetospeed(&settings), speed);
    EXPECT_EQ(::cfgetispeed(&settings), speed);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // No parity and one stop bit; together with CS8 above this makes 8N1.
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB), 0u);
    // No line editing, no echo, and no signals from bytes such as ^C. The two checks below cover
    // flow control with the CR translation, and output processing.
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(link.SetupAuxPort(ComPort::Com1).ok(), false);  // com2: does not exist
  }
}

TEST(PosixPort, ExchangeWithATerminalOnTheFarSide) {
  PseudoTerminal pty;
  SystemClock clock;
  PosixPortProvider ports({{"com1:", pty.path()}}, clock);
  testing::RecordingListener listener;
  auto link = std::make_unique<Link>(clock, ports, &listener);
  ASSERT_TRUE(link->SetupMainPort(ComPort::Com1, 115200).ok());
  link->ReplyWait = 25;

  // Stale bytes wait before the exchange: they must be drained, not taken.
  pty.WriteMaster({0xAA, 0x00, 0x00, 0x02, 0x00});
  std::atomic<bool> answered{false};
  // Written by the thread and read only after the join, so it needs no lock.
  Bytes request;
  std::thread terminal([&] {
    // The request is eight bytes long, so the reply goes out as soon as the eighth is here and not
    // after a quiet time. The first byte may take up to a second.
    request = pty.ReadMaster(1000, 8);
    pty.WriteMaster(testing::ReplyFrame({.records = Bytes{10, 0xAA, 5, 0x0D, 0x11, 0x13, 0xFF}}));
    answered = true;
  });
  // Gives the stale bytes time to reach the port's input queue, so that they are there before
  // Transact starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  link->RequestBuffer[0] = 70;
  link->Transact(1, 1);
  terminal.join();
  EXPECT_TRUE(answered);
  // 0x46 is the 70 put into RequestBuffer, and each 0xFE is the complement of the 0x01 before it.
  EXPECT_EQ(request, (Bytes{0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2}));
  EXPECT_FALSE(link->LinkFailed);
  EXPECT_EQ(listener.status, "Tamam");
  EXPECT_EQ(link->DeviceState.DigitalInputs, 0xAA);
  // Record 5 carries 0D 11 13 FF with the low byte first, which makes 0xFF13110D. These are bytes
  // a terminal line could swallow, so the value also shows that they came through unchanged.
  EXPECT_EQ(link->DeviceState.Counter0, static_cast<int32_t>(0xFF13110D));
}

}  // namespace
}  // namespace volmar::testing
