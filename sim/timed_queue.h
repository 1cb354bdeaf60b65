// Bytes on their way along a wire, each with the time its last bit arrives,
// taken in the order they arrive. Bytes come in runs that are in time order
// among themselves (a reply, a piece sent on the auxiliary port, a long
// EEPROM print); a run that arrives among the bytes already on their way is
// merged in with them in one pass. Taking a byte moves a read position on,
// and an emptied queue keeps its storage, so a line in steady use allocates
// nothing. A byte is kept with its time in one 64-bit word (times below 2^56
// µs, over two thousand years), so the queue moves plain words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace volmar::sim {

// A byte and the time its last bit arrives.
struct TimedByte {
  uint64_t time_us = 0;
  uint8_t byte = 0;
  bool operator==(const TimedByte&) const = default;
};

class TimedQueue {
 public:
  // Adds `count` bytes in time order, `byte_at(i)` giving the i-th; a byte
  // that arrives at the same time as one on its way comes after it.
  template <typename ByteAt>
  void PushRun(size_t count, ByteAt byte_at);
  void Push(TimedByte byte) {
    PushRun(1, [byte](size_t) { return byte; });
  }

  bool empty() const { return head_ == words_.size(); }
  // When the next byte arrives; UINT64_MAX when none is on its way.
  uint64_t NextUs() const;
  // How many bytes have arrived by `now_us`.
  size_t Arrived(uint64_t now_us) const;
  // Takes up to `count` bytes that have arrived by `now_us` into `data`.
  size_t Take(uint8_t* data, size_t count, uint64_t now_us);
  // Drops the bytes that arrived before `now_us`.
  void DropBefore(uint64_t now_us);
  // Moves every byte on its way into `other`, merged with those there.
  void MoveTo(TimedQueue& other);
  void Clear() { Advance(words_.size() - head_); }

  // Equal when the same bytes are on their way at the same times.
  bool operator==(const TimedQueue& other) const;

 private:
  static uint64_t Word(TimedByte byte) { return byte.time_us << 8 | byte.byte; }
  static uint64_t TimeOf(uint64_t word) { return word >> 8; }
  static uint8_t ByteOf(uint64_t word) { return static_cast<uint8_t>(word); }
  void Advance(size_t taken);

  std::vector<uint64_t> words_;
  size_t head_ = 0;  // words_ before it have been taken
};

template <typename ByteAt>
void TimedQueue::PushRun(size_t count, ByteAt byte_at) {
  if (count == 0) return;
  // The bytes on their way from `stop` on arrive after the run's first one
  // (mostly none): the run is merged with them from the back, into room made
  // at the end.
  const auto on_their_way = words_.begin() + static_cast<std::ptrdiff_t>(head_);
  const size_t stop = static_cast<size_t>(
      std::upper_bound(on_their_way, words_.end(), byte_at(0).time_us,
                       [](uint64_t t, uint64_t word) { return t < TimeOf(word); }) -
      words_.begin());
  size_t from = words_.size();
  words_.resize(words_.size() + count);
  size_t to = words_.size();
  for (size_t left = count; left > 0;) {
    const TimedByte next = byte_at(left - 1);
    if (from > stop && TimeOf(words_[from - 1]) > next.time_us) {
      words_[--to] = words_[--from];
    } else {
      words_[--to] = Word(next);
      --left;
    }
  }
}

}  // namespace volmar::sim
