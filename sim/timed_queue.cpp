/*
 * Reads and empties a queue of words sorted by time: those before head_ are taken, those from
 * head_ on are waiting. Each scan stops at the first byte still to come. Taking, dropping and
 * clearing all end in Advance, which alone moves head_.
 */
#include "sim/timed_queue.h"

#include <limits>

namespace volmar::sim {

uint64_t TimedQueue::NextUs() const {
  return empty() ? std::numeric_limits<uint64_t>::max() : TimeOf(words_[head_]);
}

size_t TimedQueue::Arrived(uint64_t now_us) const {
  size_t at = head_;
  while (at < words_.size() && TimeOf(words_[at]) <= now_us) ++at;
  return at - head_;
}

size_t TimedQueue::Take(uint8_t* data, size_t count, uint64_t now_us) {
  size_t taken = 0;
  while (taken < count && head_ + taken < words_.size() &&
         TimeOf(words_[head_ + taken]) <= now_us) {
    data[taken] = ByteOf(words_[head_ + taken]);
    ++taken;
  }
  Advance(taken);
  return taken;
}

// A byte timed exactly `now_us` stays, though Take would hand it out at that time.
void TimedQueue::DropBefore(uint64_t now_us) {
  size_t dropped = 0;
  while (head_ + dropped < words_.size() && TimeOf(words_[head_ + dropped]) < now_us) ++dropped;
  Advance(dropped);
}

// `other` must be a different queue: PushRun grows its vector while the lambda reads this one.
void TimedQueue::MoveTo(TimedQueue& other) {
  other.PushRun(words_.size() - head_, [this](size_t i) {
    const uint64_t word = words_[head_ + i];
    return TimedByte{TimeOf(word), ByteOf(word)};
  });
  Clear();
}

void TimedQueue::Advance(size_t taken) {
  // With 10 words, a head_ of 5 moves nothing; at 6 the last four move down.
  head_ += taken;
  if (empty()) {
    words_.clear();
    head_ = 0;
  } else if (head_ > words_.size() / 2) {
    // A queue that never quite empties (a terminal talking on) is moved down
    // once half of it has been taken, so it does not grow without end.
    words_.erase(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

bool TimedQueue::operator==(const TimedQueue& other) const {
  return std::equal(words_.begin() + static_cast<std::ptrdiff_t>(head_), words_.end(),
                    other.words_.begin() + static_cast<std::ptrdiff_t>(other.head_),
                    other.words_.end());
}

}  // namespace volmar::sim
