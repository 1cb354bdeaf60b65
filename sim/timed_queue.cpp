#include "timed_queue.h"

#include <limits>

namespace volmar::sim {

uint64_t TimedQueue::NextUs() const {
  return empty() ? std::numeric_limits<uint64_t>::max() : bytes_[head_].time_us;
}

size_t TimedQueue::Arrived(uint64_t now_us) const {
  size_t at = head_;
  while (at < bytes_.size() && bytes_[at].time_us <= now_us) ++at;
  return at - head_;
}

size_t TimedQueue::Take(uint8_t* data, size_t count, uint64_t now_us) {
  size_t taken = 0;
  while (taken < count && head_ + taken < bytes_.size() &&
         bytes_[head_ + taken].time_us <= now_us) {
    data[taken] = bytes_[head_ + taken].byte;
    ++taken;
  }
  Advance(taken);
  return taken;
}

void TimedQueue::DropBefore(uint64_t now_us) {
  size_t dropped = 0;
  while (head_ + dropped < bytes_.size() && bytes_[head_ + dropped].time_us < now_us) ++dropped;
  Advance(dropped);
}

void TimedQueue::Advance(size_t taken) {
  head_ += taken;
  if (empty()) {
    bytes_.clear();
    head_ = 0;
  } else if (head_ > bytes_.size() / 2) {
    // A queue that never quite empties (a terminal talking on) is moved down
    // once half of it has been taken, so it does not grow without end.
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

bool TimedQueue::operator==(const TimedQueue& other) const {
  return std::equal(bytes_.begin() + static_cast<std::ptrdiff_t>(head_), bytes_.end(),
                    other.bytes_.begin() + static_cast<std::ptrdiff_t>(other.head_),
                    other.bytes_.end());
}

}  // namespace volmar::sim
