// The rows of the line on their way from the exchange to the thread that
// serves them: a ring of fixed slots with one writer (the thread the link
// runs on) and one reader (the serving thread). Its slots are allocated
// once; a push copies the row's bytes in and takes no lock, and a push that
// finds the ring full drops the row and counts it, so the exchange never
// waits for the reader.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "link/monitor/line_log.h"

namespace volmar::tap {

struct RingRow {
  uint64_t epoch_us = 0;  // microseconds since 1970
  LineRowKind kind = LineRowKind::Request;
  uint8_t address = 0;
  uint8_t command = 0;
  uint8_t attempt = 0;
  ReplyVerdict verdict = ReplyVerdict::Accepted;
  uint16_t length = 0;
  std::array<uint8_t, LineLog::kMaxRowBytes> bytes;

  LineRow AsLineRow() const {
    return LineRow{0, kind, address, command, attempt, verdict, {bytes.data(), length}};
  }
};

class PacketRing {
 public:
  explicit PacketRing(size_t capacity)
      : capacity_(capacity), rows_(std::make_unique_for_overwrite<RingRow[]>(capacity)) {}

  // Writer: the slot to fill, or nullptr when the ring is full (the row is
  // then counted as dropped). Publish() hands the filled slot to the reader.
  RingRow* Reserve() {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= capacity_) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return nullptr;
    }
    return &rows_[head % capacity_];
  }
  void Publish() {
    head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // Reader: the oldest row not yet taken, or nullptr; Release() frees it.
  const RingRow* Front() const {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return nullptr;
    return &rows_[tail % capacity_];
  }
  void Release() {
    tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // Rows the writer found no room for, since the ring was made.
  uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  const size_t capacity_;
  std::unique_ptr<RingRow[]> rows_;
  std::atomic<uint64_t> head_{0};
  std::atomic<uint64_t> tail_{0};
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace volmar::tap
