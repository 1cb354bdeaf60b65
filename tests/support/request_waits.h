// The waits of a procedure, measured on virtual time: for each request, the
// ReplyWait in force as its frame left the port and the time from the moment its frame had
// left the port to the start of the next request (or to the end of the run).
// That time is the reply wait plus every pause before the next request.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/clock.h"
#include "link/link.h"
#include "sim/simulated_line.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/sent_reply_waits.h"

namespace volmar::testing {

struct RequestWait {
  uint16_t reply_wait = 0;
  uint64_t until_next_us = 0;
  bool operator==(const RequestWait&) const = default;
};

inline void PrintTo(const RequestWait& wait, std::ostream* out) {
  *out << "{" << wait.reply_wait << " ms, " << wait.until_next_us << " us}";
}

class RequestWaits {
 public:
  // Takes the operator's request hook (the address is read as each request
  // is about to go out) and the link's line tap.
  RequestWaits(ScriptedOperator& op, Link& link, VirtualClock& clock) : clock_(clock), sent_(link) {
    op.on_request = [this] { starts_.push_back(clock_.NowUs()); };
  }

  // The waits of the requests `heard` since the hook was set, up to now. Each
  // request must have been heard once (answered at its first attempt).
  std::vector<RequestWait> Measure(const std::vector<sim::Request>& heard) const {
    std::vector<RequestWait> waits;
    EXPECT_EQ(heard.size(), starts_.size()) << "a request was sent more than once";
    if (heard.size() != starts_.size() || sent_.waits.size() != starts_.size()) return waits;
    for (size_t i = 0; i < heard.size(); ++i) {
      const uint64_t next = i + 1 < starts_.size() ? starts_[i + 1] : clock_.NowUs();
      waits.push_back({sent_.waits[i], next - heard[i].time_us});
    }
    return waits;
  }

 private:
  VirtualClock& clock_;
  SentReplyWaits sent_;
  std::vector<uint64_t> starts_;  // when each request's address was read
};

}  // namespace volmar::testing
