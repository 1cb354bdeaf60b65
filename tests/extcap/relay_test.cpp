// The extcap program's relay of a console's capture into Wireshark's pipe:
// whole blocks go on, the lost packets are counted, and what is no pcapng
// stream ends the capture before a byte of it reaches Wireshark.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>

#include "extcap/relay.h"
#include "link/capture/pcapng_blocks.h"

namespace volmar::testing {
namespace {

struct Relayed {
  extcap::RelayEnd end;
  std::string written;  // what reached Wireshark's side
};

// Relays `sent` as a console would send it, then closes the console's side.
Relayed RelayOf(const std::string& sent) {
  int sockets[2];
  int pipe_fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  EXPECT_EQ(::pipe(pipe_fds), 0);
  std::thread console([&] {
    [[maybe_unused]] const ssize_t n = ::send(sockets[1], sent.data(), sent.size(), 0);
    ::close(sockets[1]);
  });
  Relayed relayed;
  std::thread wireshark([&] {
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
      relayed.written.append(chunk, static_cast<size_t>(n));
  });
  relayed.end = extcap::Relay({sockets[0], {}, {}}, pipe_fds[1]);
  ::close(pipe_fds[1]);
  console.join();
  wireshark.join();
  ::close(pipe_fds[0]);
  return relayed;
}

std::string Packet(uint64_t lost_before) {
  const uint8_t frame[] = {0xAA, 0x01, 0xFE, 0x04, 0xFB, 0x46};
  LineRow row;
  row.bytes = frame;
  std::array<uint8_t, capture::kMaxPacketBlock> block{};
  const size_t length = capture::WritePacket(block, row, 1'000'000, lost_before);
  return std::string(reinterpret_cast<const char*>(block.data()), length);
}

std::string Start() {
  const std::vector<uint8_t> start = capture::FileStart("test", "com1:", "");
  return std::string(start.begin(), start.end());
}

TEST(ExtcapRelay, WholeBlocksGoOnAndTheLostAreCounted) {
  const std::string stream = Start() + Packet(0) + Packet(7) + Packet(0) + Packet(2);
  const Relayed relayed = RelayOf(stream);
  EXPECT_EQ(relayed.end.why, extcap::RelayEnd::Why::ConsoleGone);
  EXPECT_EQ(relayed.end.lost, 9u);
  EXPECT_EQ(relayed.written, stream);
}

TEST(ExtcapRelay, WhatIsNoCaptureEndsItAtTheFirstBadBlock) {
  const std::string good = Start() + Packet(0);
  std::string wrong_trailer = Packet(0);
  wrong_trailer[wrong_trailer.size() - 4] ^= 0x04;
  std::string odd_length = Packet(0);
  odd_length[4] = static_cast<char>(odd_length[4] + 1);
  for (const std::string& bad :
       {std::string("HTTP/1.1 200 OK\r\n\r\n"), wrong_trailer, odd_length, Start()}) {
    const Relayed relayed = RelayOf(good + bad + Packet(0));
    EXPECT_EQ(relayed.end.why, extcap::RelayEnd::Why::MalformedStream);
    EXPECT_EQ(relayed.written, good);
  }
  // Not even a section header first.
  const Relayed relayed = RelayOf(Packet(0));
  EXPECT_EQ(relayed.end.why, extcap::RelayEnd::Why::MalformedStream);
  EXPECT_EQ(relayed.written, "");
}

}  // namespace
}  // namespace volmar::testing
