// Every wait of the console goes through a Clock: production sleeps for real,
// tests run on virtual time so that long procedures cost no real seconds.
#pragma once

#include <cstdint>

namespace volmar {

class Clock {
 public:
  virtual ~Clock() = default;
  // Blocks the calling thread for `ms` milliseconds (the console's Sleep).
  virtual void SleepMs(uint32_t ms) = 0;
  // Monotonic time in microseconds since an arbitrary origin.
  virtual uint64_t NowUs() = 0;
};

// Real time: steady clock and a real sleep of the thread, no busy loop.
class SystemClock final : public Clock {
 public:
  void SleepMs(uint32_t ms) override;
  uint64_t NowUs() override;
};

// Virtual time: a sleep only moves the clock on. Ports on virtual time (the
// in-memory line) move it on too, by the line time of what they send.
class VirtualClock final : public Clock {
 public:
  void SleepMs(uint32_t ms) override { now_us_ += uint64_t{ms} * 1000; }
  uint64_t NowUs() override { return now_us_; }
  void AdvanceUs(uint64_t us) { now_us_ += us; }
  uint64_t SleptUs() const { return now_us_; }

 private:
  uint64_t now_us_ = 0;
};

// The wall clock: microseconds since 1970, for the times a person reads.
uint64_t EpochNowUs();

// Time one byte of 8N1 (start, 8 data, stop: 10 bits) takes on the line.
constexpr uint64_t ByteTimeUs(uint32_t baud) {
  return baud == 0 ? 0 : 10'000'000ULL / baud;
}

}  // namespace volmar
