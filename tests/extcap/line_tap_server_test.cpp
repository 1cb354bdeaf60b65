// The console's side of the line tap: the socket's folder and mode, what a
// reader is told and sent, readers that are refused, malformed, slow or gone.
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "link/clock.h"
#include "link/tap/line_tap_server.h"
#include "link/tap/tap_client.h"
#include "link/tap/tap_folder.h"
#include "tests/support/scratch_folder.h"

// Counts the allocations of each thread, so that a test can tell that the
// exchange's thread made none while the serving thread went on with its own.
// The replacements stay calls, never inlined (see capture_tap_test.cpp).
namespace {
thread_local uint64_t t_allocations = 0;
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace volmar::testing {
namespace {

using tap::LineTapServer;
using tap::Request;
using tap::ServedPort;

const Bytes kPoll = {0xAA, 0x01, 0xFE, 0x04, 0xFB, 0x46, 0x00, 0x00, 0x12, 0x34};
const Bytes kReply = {0xAA, 0x01, 0xFE, 0x02, 0xFD, 0x00, 0x00, 0x56, 0x78};

// Every byte a reader gets until `count` bytes came or `ms` passed.
std::string ReadFor(int fd, size_t count, int ms) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd polled{fd, POLLIN, 0};
    if (::poll(&polled, 1, 50) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<size_t>(n));
  }
  return got;
}

// A raw connection that sends `bytes` and reads the answer until closed.
std::string RawExchange(const std::string& path, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::string("connect: ") + std::strerror(errno);
  }
  if (!bytes.empty()) [[maybe_unused]]
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), 0);
  std::string answer = ReadFor(fd, SIZE_MAX, 3000);
  ::close(fd);
  return answer;
}

size_t Count(const std::string& text, const Bytes& bytes) {
  const std::string needle(bytes.begin(), bytes.end());
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

// The packets' drop count options (code 4, length 8), summed.
uint64_t DropCounts(const std::string& stream) {
  const std::string option("\x04\x00\x08\x00", 4);
  uint64_t sum = 0;
  for (size_t at = stream.find(option); at != std::string::npos && at + 12 <= stream.size();
       at = stream.find(option, at + 1)) {
    uint64_t count = 0;
    std::memcpy(&count, stream.data() + at + 4, sizeof count);
    sum += count;
  }
  return sum;
}

class LineTapServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const tap::FolderResult made = tap::TapFolderFor(scratch_.Path("runtime").c_str(), ::geteuid());
    // The runtime folder itself is the session's; ours is made inside it.
    ASSERT_EQ(::mkdir(scratch_.Path("runtime").c_str(), 0700), 0);
    folder_ = tap::TapFolderFor(scratch_.Path("runtime").c_str(), ::geteuid());
    ASSERT_TRUE(folder_.ok()) << folder_.error << made.error;
    std::string error;
    server_ =
        LineTapServer::Start(clock_, folder_.path, "cli-42", "volmar50-cli, process 42", &error);
    ASSERT_TRUE(server_) << error;
    server_->Serve({ServedPort::Line, "com1:", "/dev/ttyUSB0", "ftdi_sio 0403:6001"});
  }

  // Waits until `count` readers capture, as the serving thread takes them.
  void AwaitCapturing(int count) {
    for (int i = 0; i < 300 && server_->capturing() != count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server_->capturing(), count);
  }

  ScratchFolder scratch_;
  SystemClock clock_;
  tap::FolderResult folder_;
  std::unique_ptr<LineTapServer> server_;
};

TEST_F(LineTapServerTest, TheFolderIsTheUsersAloneAndTheSocketTheirsToo) {
  struct stat info {};
  ASSERT_EQ(::lstat(folder_.path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(folder_.path, scratch_.Path("runtime") + "/volmar50");
  ASSERT_EQ(::lstat(server_->path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(server_->path(), folder_.path + "/cli-42.sock");
  // Gone with the server.
  const std::string path = server_->path();
  server_.reset();
  EXPECT_NE(::lstat(path.c_str(), &info), 0);
}

TEST_F(LineTapServerTest, AConsoleStartingRemovesTheSocketsOfConsolesKilled) {
  // A socket left by a console that was killed: bound, never listened on again.
  const std::string stale = folder_.path + "/window-1.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  setenv("XDG_RUNTIME_DIR", scratch_.Path("runtime").c_str(), 1);
  std::string error;
  const auto started = tap::ServeThisProcess(clock_, "cli", "volmar50-cli", &error);
  ASSERT_TRUE(started) << error;
  EXPECT_EQ(started->path(), folder_.path + "/cli-" + std::to_string(::getpid()) + ".sock");
  struct stat info {};
  EXPECT_NE(::lstat(stale.c_str(), &info), 0);
  // The live console's stays.
  EXPECT_EQ(::lstat(server_->path().c_str(), &info), 0);
}

TEST_F(LineTapServerTest, WithoutARuntimeFolderOneOfTheUsersOwnUnderTmp) {
  const std::string tmp = scratch_.Path("tmp");
  ASSERT_EQ(::mkdir(tmp.c_str(), 01777), 0);
  const tap::FolderResult made = tap::TapFolderFor(nullptr, ::geteuid(), tmp);
  ASSERT_TRUE(made.ok()) << made.error;
  EXPECT_EQ(made.path, tmp + "/volmar50-" + std::to_string(::geteuid()));
  // One that others may enter, or that is another user's, is refused.
  ASSERT_EQ(::chmod(made.path.c_str(), 0755), 0);
  EXPECT_EQ(tap::TapFolderFor("", ::geteuid(), tmp).error, made.path + ": others may enter it");
  ASSERT_EQ(::chmod(made.path.c_str(), 0700), 0);
  EXPECT_EQ(tap::TapFolderFor("", ::geteuid() + 1, tmp).error,
            tmp + "/volmar50-" + std::to_string(::geteuid() + 1) + ": " +
                (::geteuid() == 0 ? "belongs to another user" : std::strerror(EACCES)));
}

TEST_F(LineTapServerTest, ADescriptionNamesTheProgramAndTheLinesServed) {
  std::string error;
  auto description = tap::Describe(server_->path(), &error);
  ASSERT_TRUE(description) << error;
  EXPECT_EQ(description->program, "volmar50-cli, process 42");
  ASSERT_EQ(description->lines.size(), 1u);
  EXPECT_EQ(description->lines[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(description->lines[0].adapter, "ftdi_sio 0403:6001");
  server_->Serve({ServedPort::Aux, "com2:", "/dev/ttyS0", "serial8250"});
  description = tap::Describe(server_->path(), &error);
  ASSERT_TRUE(description) << error;
  ASSERT_EQ(description->lines.size(), 2u);
  EXPECT_EQ(description->lines[1].port, ServedPort::Aux);
  EXPECT_EQ(description->lines[1].com_port, "com2:");
  // A port set up again is described as it is now.
  server_->Serve({ServedPort::Line, "com1:", "/dev/ttyUSB1", ""});
  description = tap::Describe(server_->path(), &error);
  ASSERT_TRUE(description) << error;
  ASSERT_EQ(description->lines.size(), 2u);
  EXPECT_EQ(description->lines[1].device, "/dev/ttyUSB1");
}

TEST_F(LineTapServerTest, AReaderGetsTheLinesPacketsAndNotTheAuxiliaryPorts) {
  tap::Connection reader = tap::Ask(server_->path(), {Request::Kind::Capture, ServedPort::Line});
  ASSERT_GE(reader.fd, 0) << reader.error;
  AwaitCapturing(1);
  server_->FrameWritten(kPoll, 1);
  server_->AuxWritten(kReply);
  server_->ReplyRead(kReply, 1, ReplyVerdict::Accepted);
  const std::string stream = reader.rest + ReadFor(reader.fd, SIZE_MAX, 500);
  // The section header starts it; the request once, the reply once.
  ASSERT_GE(stream.size(), 4u);
  EXPECT_EQ(stream.substr(0, 4), std::string("\x0A\x0D\x0D\x0A", 4));
  EXPECT_EQ(Count(stream, kPoll), 1u);
  EXPECT_EQ(Count(stream, kReply), 1u);
  ::close(reader.fd);
  AwaitCapturing(0);
}

TEST_F(LineTapServerTest, AnAuxiliaryPortNotOpenIsRefused) {
  const tap::Connection reader =
      tap::Ask(server_->path(), {Request::Kind::Capture, ServedPort::Aux});
  EXPECT_EQ(reader.fd, -1);
  EXPECT_EQ(reader.error, "the aux is not open");
}

TEST_F(LineTapServerTest, TheExchangePathAllocatesNothingWhileALineIsCaptured) {
  tap::Connection reader = tap::Ask(server_->path(), {Request::Kind::Capture, ServedPort::Line});
  ASSERT_GE(reader.fd, 0) << reader.error;
  AwaitCapturing(1);
  const uint64_t before = t_allocations;
  for (int i = 0; i < 1000; ++i) {
    server_->FrameWritten(kPoll, 1);
    server_->ReplyRead(kReply, 1, ReplyVerdict::Accepted);
  }
  EXPECT_EQ(t_allocations - before, 0u);
  ::close(reader.fd);
}

TEST_F(LineTapServerTest, MalformedRequestsAreAnsweredAndTheServerGoesOn) {
  const std::string too_long(tap::kMaxRequest + 10, 'x');
  for (const std::string& request :
       {std::string("volmar50-tap 1 capture wire\n"), std::string("volmar50-tap 2 describe\n"),
        std::string("volmar50-tap 1 describe\nmore\n"), too_long, std::string("\n")}) {
    EXPECT_EQ(RawExchange(server_->path(), request), "error malformed request\n") << request;
  }
  // One that says nothing is let go after its time.
  EXPECT_EQ(RawExchange(server_->path(), ""), "");
  std::string error;
  EXPECT_TRUE(tap::Describe(server_->path(), &error)) << error;
}

TEST_F(LineTapServerTest, AStalledReaderLosesPacketsAndIsToldHowMany) {
  tap::Connection reader = tap::Ask(server_->path(), {Request::Kind::Capture, ServedPort::Line});
  ASSERT_GE(reader.fd, 0) << reader.error;
  AwaitCapturing(1);
  // Far more than the socket and the reader's backlog hold; the exchange
  // path never waits for the reader.
  constexpr int kRows = 20'000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRows; ++i) {
    server_->FrameWritten(kPoll, 1);
    if (i % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Now it reads: what it gets, and then the next packet with the count lost.
  const std::string early = reader.rest + ReadFor(reader.fd, SIZE_MAX, 1000);
  const size_t got = Count(early, kPoll);
  EXPECT_LT(got, static_cast<size_t>(kRows));
  EXPECT_GT(got, 0u);
  server_->ReplyRead(kReply, 1, ReplyVerdict::Accepted);
  // On a slow machine the tap's thread falls behind the ring as well as the
  // reader: each gap is then told on the packet after it, and some polls
  // may still arrive here, before the reply.
  const std::string late = ReadFor(reader.fd, SIZE_MAX, 500);
  ASSERT_EQ(Count(late, kReply), 1u);
  const uint64_t lost = kRows - got - Count(late, kPoll);
  EXPECT_EQ(DropCounts(early) + DropCounts(late), lost);
  ::close(reader.fd);
}

TEST_F(LineTapServerTest, AReaderOfAnotherUserIsRefusedByItsCredentials) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // Only the credentials stand in the way here: the folder and the socket
  // are opened to everyone for this test.
  ASSERT_EQ(::chmod(scratch_.Path("").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(scratch_.Path("runtime").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder_.path.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(server_->path().c_str(), 0666), 0);
  int answer_pipe[2];
  ASSERT_EQ(::pipe(answer_pipe), 0);
  // The child only makes system calls: another thread may have held the
  // allocator's lock when it was forked.
  const std::string request = tap::RequestLine({});
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, server_->path().c_str());
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer_pipe[0]);
    if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    if (::write(fd, request.data(), request.size()) < 0) ::_exit(4);
    char answer[256];
    for (ssize_t n; (n = ::read(fd, answer, sizeof answer)) > 0;) {
      if (::write(answer_pipe[1], answer, static_cast<size_t>(n)) < 0) ::_exit(5);
    }
    ::_exit(0);
  }
  ::close(answer_pipe[1]);
  const std::string answer = ReadFor(answer_pipe[0], SIZE_MAX, 5000);
  ::close(answer_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(answer, "error refused: the line is served to its own user only\n");
  // And the console serves its own user as before.
  std::string error;
  EXPECT_TRUE(tap::Describe(server_->path(), &error)) << error;
}

TEST_F(LineTapServerTest, AReaderRefusesASocketOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the socket away";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(::lchown(server_->path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const tap::Connection reader =
      tap::Ask(server_->path(), {Request::Kind::Capture, ServedPort::Line});
  EXPECT_EQ(reader.fd, -1);
  EXPECT_EQ(reader.error, server_->path() + ": the socket belongs to another user");
}

}  // namespace
}  // namespace volmar::testing
