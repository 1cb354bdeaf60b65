/*
 * Captures a console's line over its socket and counts packets in the recorded pcapng stream
 * afterwards. The constructor keeps the bytes that came with the answer, then a thread appends to
 * the same string without a lock. Stop must therefore join that thread before Polls or Lost walk
 * the blocks.
 */
#include "bench/capture_reader.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Calls `packet(block_at, total)` for each enhanced packet block.
template <typename Packet>
void EachPacket(const std::string& stream, Packet&& packet) {
  size_t at = 0;
  while (at + 12 <= stream.size()) {
    const uint32_t type = U32At(stream, at);
    const uint32_t total = U32At(stream, at + 4);
    // A block cut off at the end stops the walk, and so does a length under 12, which could
    // otherwise keep `at` from moving.
    if (total < 12 || at + total > stream.size()) return;
    if (type == 6) packet(at, total);
    at += total;
  }
}

}  // namespace

CaptureReader::CaptureReader(const std::string& socket)
    : connection_(volmar::tap::Ask(
          socket, {volmar::tap::Request::Kind::Capture, volmar::tap::ServedPort::Line})) {
  stream_ = connection_.rest;
  if (!ok()) return;
  thread_ = std::thread([this] {
    char chunk[16 * 1024];
    for (ssize_t n; (n = ::recv(connection_.fd, chunk, sizeof chunk, 0)) > 0;)
      stream_.append(chunk, static_cast<size_t>(n));
  });
}

CaptureReader::~CaptureReader() {
  Stop();
  if (connection_.fd >= 0) ::close(connection_.fd);
}

void CaptureReader::Stop() {
  // Wakes a blocked recv so that the join can finish. The descriptor is closed later, once no
  // thread uses it.
  if (connection_.fd >= 0) ::shutdown(connection_.fd, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
}

int CaptureReader::Polls() const {
  int polls = 0;
  // Our header follows the block's 28 bytes: kind at 2, command at 7.
  EachPacket(stream_, [&](size_t at, uint32_t total) {
    // The length check keeps both offsets, 28 + 2 and 28 + 7, inside the block.
    if (total >= 28 + 10 && stream_[at + 30] == 0 && stream_[at + 35] == 70) ++polls;
  });
  return polls;
}

uint64_t CaptureReader::Lost() const {
  uint64_t lost = 0;
  // A drop count option (code 4, 8 bytes) anywhere in a block's options.
  const std::string option("\x04\x00\x08\x00", 4);
  EachPacket(stream_, [&](size_t at, uint32_t total) {
    const size_t found = stream_.find(option, at + 28);
    if (found != std::string::npos && found + 12 <= at + total) {
      uint64_t count = 0;
      std::memcpy(&count, stream_.data() + found + 4, sizeof count);
      lost += count;
    }
  });
  return lost;
}
