// The capture as the exchange writes it: what each file starts with, how it
// rotates, that a slow reader of a pipe holds up nothing, and what a packet
// costs the exchange.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "link/capture/capture_tap.h"
#include "link/capture/pcapng_blocks.h"
#include "link/clock.h"
#include "link/port/baud_items.h"
#include "tests/support/scratch_folder.h"

// Counts the allocations of the whole program, so that a test can tell that
// a stretch of code made none. The replacements stay calls, never inlined:
// inlined, a delete shows the compiler a free() of what `new` returned, which
// it takes for a mismatch.
namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace volmar::capture {
namespace {

const uint8_t kPollFrame[] = {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2};
// A poll's reply with inputs, two counters and the encoder.
const uint8_t kPollReply[] = {0xAA, 0x01, 0xFE, 0x80, 0x7F, 0x11, 0xEE, 0x0A, 0x05,
                              0x05, 0x10, 0x00, 0x00, 0x00, 0x06, 0x20, 0x00, 0x00,
                              0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x3B, 0x7D};

std::vector<uint8_t> TestFileStart() {
  return FileStart("tests", "com1:", "com2:");
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
  }
  return bytes;
}

void Exchange(CaptureTap& tap) {
  tap.FrameWritten(kPollFrame, 1);
  tap.ReplyRead(kPollReply, 1, ReplyVerdict::Accepted);
}

// The number of whole pcapng blocks `bytes` is made of; -1 when it does not
// end at a block's end.
long WholeBlocks(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  long blocks = 0;
  while (at + 12 <= bytes.size()) {
    uint32_t length = 0, closing = 0;
    std::memcpy(&length, bytes.data() + at + 4, 4);
    if (length < 12 || at + length > bytes.size()) return -1;
    std::memcpy(&closing, bytes.data() + at + length - 4, 4);
    if (closing != length) return -1;
    at += length;
    ++blocks;
  }
  return at == bytes.size() ? blocks : -1;
}

// Standard output is `to` while it lives (gtest's own output included, so
// a test asserts after it ended).
class StdoutTo {
 public:
  explicit StdoutTo(int to) : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    ::dup2(to, STDOUT_FILENO);
  }
  ~StdoutTo() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StdoutTo(const StdoutTo&) = delete;
  StdoutTo& operator=(const StdoutTo&) = delete;

 private:
  int saved_;
};

TEST(CaptureTap, WritesNothingButItsPacketsAndAllocatesNothing) {
  testing::ScratchFolder scratch;
  const std::string path = scratch.Path("line.pcapng");
  VirtualClock clock;
  CaptureTap tap(clock, 0, std::make_unique<CaptureOutput>(path, Rotation{}, TestFileStart()));
  const uint64_t before = g_allocations;
  for (int i = 0; i < 1000; ++i) Exchange(tap);
  EXPECT_EQ(g_allocations - before, 0u);
  EXPECT_TRUE(tap.output().ok());
  // Each packet: 28 bytes of block, the header and the bytes padded to 4, the
  // flags option, the end of options and the closing length.
  const size_t request = 28 + 20 + 8 + 4 + 4, reply = 28 + 36 + 8 + 4 + 4;
  EXPECT_EQ(ReadFile(path).size(), TestFileStart().size() + 1000 * (request + reply));
}

TEST(CaptureTap, ARotatedCaptureKeepsItsNewestFilesEachWithItsOwnStart) {
  testing::ScratchFolder scratch;
  const std::string path = scratch.Path("line.pcapng");
  VirtualClock clock;
  const Rotation rotation{4000, 2};
  CaptureTap tap(clock, 0, std::make_unique<CaptureOutput>(path, rotation, TestFileStart()));
  for (int i = 0; i < 200; ++i) Exchange(tap);

  const std::vector<uint8_t> start = TestFileStart();
  for (const std::string& name : {path, path + ".1", path + ".2"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadFile(name);
    ASSERT_GT(bytes.size(), start.size());
    EXPECT_LE(bytes.size(), rotation.limit_bytes);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".3"));
  // A full file took packets until the next did not fit (the largest is a
  // reply's 80 bytes).
  for (const std::string& name : {path + ".1", path + ".2"})
    EXPECT_GT(ReadFile(name).size(), rotation.limit_bytes - 80) << name;
}

TEST(CaptureTap, AFullPipeDropsPacketsInsteadOfHoldingUpTheExchange) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  uint64_t dropped = 0;
  bool ok = false;
  {
    const StdoutTo to_pipe(pipe_fds[1]);
    VirtualClock clock;
    CaptureTap tap(clock, 0, std::make_unique<CaptureOutput>("-", Rotation{}, TestFileStart()));
    // Nobody reads: a pipe holds 64 KiB, far less than this.
    for (int i = 0; i < 2000; ++i) Exchange(tap);
    dropped = tap.output().dropped();
    ok = tap.output().ok();
  }
  ::close(pipe_fds[1]);
  // What came through is whole packets: the file start and then
  // request/reply pairs, each packet taken or dropped whole.
  std::vector<uint8_t> got;
  uint8_t chunk[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
    got.insert(got.end(), chunk, chunk + n);
  ::close(pipe_fds[0]);
  EXPECT_TRUE(ok);
  EXPECT_GT(dropped, 0u);
  // The file's start is a section and two interfaces.
  EXPECT_EQ(WholeBlocks(got), static_cast<long>(3 + 4000 - dropped));
}

// A stream has no files to keep: what a size limit does to a file, it never
// does to standard output, and a file named "-" is none of its business.
TEST(CaptureTap, StandardOutputIsNeverRotatedClosedOrReplaced) {
  testing::ScratchFolder scratch;
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(scratch.Path(""));
  { std::ofstream(scratch.Path("-")) << "a file of the operator's"; }
  const int file = ::open(scratch.Path("stdout.pcapng").c_str(), O_WRONLY | O_CREAT, 0644);
  bool ok = false;
  bool open_after = false;
  {
    const StdoutTo to_file(file);
    {
      VirtualClock clock;
      CaptureTap tap(clock, 0,
                     std::make_unique<CaptureOutput>("-", Rotation{4000, 2}, TestFileStart()));
      for (int i = 0; i < 200; ++i) Exchange(tap);
      ok = tap.output().ok();
    }
    open_after = ::fcntl(STDOUT_FILENO, F_GETFD) != -1 && ::write(STDOUT_FILENO, "", 0) == 0;
  }
  ::close(file);
  std::filesystem::current_path(cwd);

  EXPECT_TRUE(ok);
  EXPECT_TRUE(open_after);
  const std::vector<uint8_t> got = ReadFile(scratch.Path("stdout.pcapng"));
  EXPECT_EQ(WholeBlocks(got), 3 + 400);
  const std::vector<uint8_t> kept = ReadFile(scratch.Path("-"));
  EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "a file of the operator's")
      << "the file \"-\" now holds " << kept.size() << " bytes";
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("-.1")));
}

// The reader of a pipe that goes away (`| head -c 100`) stops the capture,
// and the output tells it once; the writer lives on (SIGPIPE ignored, as
// volmar50-cli ignores it).
TEST(CaptureTap, AReaderThatGoesAwayStopsTheCaptureAndIsToldOnce) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  std::vector<int> told;
  bool ok = true;
  uint64_t dropped = 0;
  {
    const StdoutTo to_pipe(pipe_fds[1]);
    VirtualClock clock;
    auto output = std::make_unique<CaptureOutput>("-", Rotation{}, TestFileStart());
    output->set_on_stop([&told](const CaptureOutput& o) { told.push_back(o.error()); });
    CaptureTap tap(clock, 0, std::move(output));
    Exchange(tap);
    ::close(pipe_fds[0]);
    for (int i = 0; i < 10; ++i) Exchange(tap);
    ok = tap.output().ok();
    dropped = tap.output().dropped();
  }
  ::close(pipe_fds[1]);
  std::signal(SIGPIPE, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(told, std::vector<int>{EPIPE});
  EXPECT_EQ(dropped, 0u);
}

// The line monitor's rule: watching the line costs an exchange under 1 % of
// its time. The shortest exchange is one reply wait of the fastest rate.
TEST(CaptureTap, AnExchangeSpendsUnderOnePercentOfItsShortestTimeWritingTheCapture) {
  testing::ScratchFolder scratch;
  VirtualClock clock;
  CaptureTap tap(
      clock, 0,
      std::make_unique<CaptureOutput>(scratch.Path("line.pcapng"), Rotation{}, TestFileStart()));
  uint16_t shortest_wait_ms = 0xFFFF;
  for (const BaudItem& item : kBaudItems)
    shortest_wait_ms = std::min(shortest_wait_ms, item.reply_wait_ms);

  constexpr int kExchanges = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kExchanges; ++i) Exchange(tap);
  const double us_per_exchange =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      kExchanges;
  RecordProperty("us_per_exchange", std::to_string(us_per_exchange));
  std::printf("capture: %.2f us per exchange, %.4f %% of a %u ms reply wait\n", us_per_exchange,
              us_per_exchange / (shortest_wait_ms * 10.0), unsigned{shortest_wait_ms});
  EXPECT_LT(us_per_exchange, shortest_wait_ms * 1000 * 0.01);
}

}  // namespace
}  // namespace volmar::capture
