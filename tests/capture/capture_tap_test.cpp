// The capture as the exchange writes it: what each file starts with, how it
// rotates, that a slow reader of a pipe holds up nothing, and what a packet
// costs the exchange.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "link/capture/capture_tap.h"
#include "link/capture/pcapng_blocks.h"
#include "link/clock.h"
#include "link/port/baud_items.h"
#include "tests/support/scratch_folder.h"

// Counts the allocations of the whole program, so that a test can tell that
// a stretch of code made none.
namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace volmar::capture {
namespace {

const uint8_t kPollFrame[] = {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x46, 0x81, 0xF2};
// A poll's reply with inputs, two counters and the encoder.
const uint8_t kPollReply[] = {0xAA, 0x01, 0xFE, 0x80, 0x7F, 0x11, 0xEE, 0x0A, 0x05,
                              0x05, 0x10, 0x00, 0x00, 0x00, 0x06, 0x20, 0x00, 0x00,
                              0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x3B, 0x7D};

std::vector<uint8_t> FileStart() {
  std::vector<uint8_t> start(1024);
  start.resize(WriteFileStart(start, "tests", "com1:", "com2:"));
  return start;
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

TEST(CaptureTap, WritesNothingButItsPacketsAndAllocatesNothing) {
  testing::ScratchFolder scratch;
  const std::string path = scratch.Path("line.pcapng");
  VirtualClock clock;
  CaptureTap tap(clock, 0, std::make_unique<CaptureOutput>(path, Rotation{}, FileStart()));
  const uint64_t before = g_allocations;
  for (int i = 0; i < 1000; ++i) Exchange(tap);
  EXPECT_EQ(g_allocations - before, 0u);
  EXPECT_TRUE(tap.output().ok());
  // Each packet: 28 bytes of block, the header and the bytes padded to 4, the
  // flags option, the end of options and the closing length.
  const size_t request = 28 + 20 + 8 + 4 + 4, reply = 28 + 36 + 8 + 4 + 4;
  EXPECT_EQ(ReadFile(path).size(), FileStart().size() + 1000 * (request + reply));
}

TEST(CaptureTap, ARotatedCaptureKeepsItsNewestFilesEachWithItsOwnStart) {
  testing::ScratchFolder scratch;
  const std::string path = scratch.Path("line.pcapng");
  VirtualClock clock;
  const Rotation rotation{4000, 2};
  CaptureTap tap(clock, 0, std::make_unique<CaptureOutput>(path, rotation, FileStart()));
  for (int i = 0; i < 200; ++i) Exchange(tap);

  const std::vector<uint8_t> start = FileStart();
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
  const int saved_stdout = ::dup(STDOUT_FILENO);
  ::dup2(pipe_fds[1], STDOUT_FILENO);
  uint64_t dropped = 0;
  bool ok = false;
  {
    VirtualClock clock;
    CaptureTap tap(clock, 0, std::make_unique<CaptureOutput>("-", Rotation{}, FileStart()));
    // Nobody reads: a pipe holds 64 KiB, far less than this.
    for (int i = 0; i < 2000; ++i) Exchange(tap);
    dropped = tap.output().dropped();
    ok = tap.output().ok();
  }
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::close(saved_stdout);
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
  size_t at = 0, blocks = 0;
  while (at + 8 <= got.size()) {
    uint32_t length = 0, closing = 0;
    std::memcpy(&length, got.data() + at + 4, 4);
    ASSERT_LE(at + length, got.size());
    std::memcpy(&closing, got.data() + at + length - 4, 4);
    ASSERT_EQ(closing, length);
    at += length;
    ++blocks;
  }
  EXPECT_EQ(at, got.size());
  EXPECT_EQ(blocks, 3 + 4000 - dropped);  // the file's start: a section and two interfaces
}

// The line monitor's rule: watching the line costs an exchange under 1 % of
// its time. The shortest exchange is one reply wait of the fastest rate.
TEST(CaptureTap, AnExchangeSpendsUnderOnePercentOfItsShortestTimeWritingTheCapture) {
  testing::ScratchFolder scratch;
  VirtualClock clock;
  CaptureTap tap(
      clock, 0,
      std::make_unique<CaptureOutput>(scratch.Path("line.pcapng"), Rotation{}, FileStart()));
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
