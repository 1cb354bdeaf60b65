/*
 * Copies a pcapng stream from a console's socket to a pipe, one whole block at a time. Relay
 * collects received bytes in pending, checks the block at its front, adds up the drop counts found
 * in packet blocks, and only then writes the block on. It closes the connection's descriptor on
 * each way out and leaves the pipe to the caller.
 */
#include "extcap/relay.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace volmar::extcap {
namespace {

constexpr uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr uint32_t kEnhancedPacketBlock = 6;
constexpr uint16_t kEpbDropCount = 4;
constexpr size_t kEpbFixed = 28;  // type, length, interface, time, lengths

uint32_t U32At(const uint8_t* at) {
  uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint16_t U16At(const uint8_t* at) {
  uint16_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The drop count an enhanced packet block carries; 0 when none.
uint64_t DropCountOf(const uint8_t* block, uint32_t total) {
  if (total < kEpbFixed + 4) return 0;
  const uint32_t captured = U32At(block + 20);
  // Packet data is padded to four bytes: 61 captured bytes take 64, so the options start at 28 +
  // 64 = 92. A captured length that runs past the block puts this beyond end, and the loop does
  // not run.
  size_t at = kEpbFixed + ((static_cast<size_t>(captured) + 3) & ~size_t{3});
  const size_t end = total - 4;
  while (at + 4 <= end) {
    const uint16_t code = U16At(block + at);
    const uint16_t length = U16At(block + at + 2);
    if (code == 0) break;
    if (code == kEpbDropCount && length == 8 && at + 12 <= end) {
      uint64_t count = 0;
      std::memcpy(&count, block + at + 4, sizeof count);
      return count;
    }
    at += 4 + ((static_cast<size_t>(length) + 3) & ~size_t{3});
  }
  return 0;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

RelayEnd Relay(tap::Connection connection, int fifo_fd) {
  RelayEnd end;
  std::vector<uint8_t> pending(connection.rest.begin(), connection.rest.end());
  std::array<uint8_t, 16 * 1024> chunk{};
  bool first = true;
  while (true) {
    // Whole blocks go on; a block is checked before a byte of it is written.
    size_t at = 0;
    // Eight bytes hold the type and length, enough to refuse a bad block before waiting for the
    // rest of it.
    while (pending.size() - at >= 8) {
      const uint8_t* block = pending.data() + at;
      const uint32_t type = U32At(block);
      const uint32_t total = U32At(block + 4);
      // Twelve bytes is the least: type, length, and the length repeated at the end. The section
      // header must come first and may not come again.
      const bool sound = total >= 12 && total % 4 == 0 && total <= kMaxBlock &&
                         (first ? type == kSectionHeaderBlock : type != kSectionHeaderBlock);
      if (!sound) {
        end.why = RelayEnd::Why::MalformedStream;
        ::close(connection.fd);
        return end;
      }
      if (pending.size() - at < total) break;
      if (U32At(block + total - 4) != total) {
        end.why = RelayEnd::Why::MalformedStream;
        ::close(connection.fd);
        return end;
      }
      if (type == kEnhancedPacketBlock) end.lost += DropCountOf(block, total);
      if (!WriteAll(fifo_fd, block, total)) {
        end.why = RelayEnd::Why::ReaderGone;
        ::close(connection.fd);
        return end;
      }
      first = false;
      at += total;
    }
    // What stays is less than one block and is completed by later receives.
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));

    const ssize_t n = ::recv(connection.fd, chunk.data(), chunk.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero is an orderly close, a negative count an error; a partial block still pending is
    // dropped.
    if (n <= 0) {
      end.why = RelayEnd::Why::ConsoleGone;
      ::close(connection.fd);
      return end;
    }
    pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
  }
}

}  // namespace volmar::extcap
