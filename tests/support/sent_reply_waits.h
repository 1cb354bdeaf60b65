// The ReplyWait in force as each request's frame left the port, taken from
// the link's line tap at each request's first attempt.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "link/link.h"
#include "link/monitor/line_tap.h"

namespace volmar::testing {

class SentReplyWaits final : public LineTap {
 public:
  explicit SentReplyWaits(Link& link) : link_(link) { link_.set_tap(this); }
  ~SentReplyWaits() override { link_.set_tap(nullptr); }
  SentReplyWaits(const SentReplyWaits&) = delete;
  SentReplyWaits& operator=(const SentReplyWaits&) = delete;

  void FrameWritten(std::span<const uint8_t>, int attempt) override {
    if (attempt == 1) waits.push_back(link_.ReplyWait);
  }
  void ReplyRead(std::span<const uint8_t>, int, ReplyVerdict) override {}
  void LeftOverDiscarded(std::span<const uint8_t>) override {}
  void AuxWritten(std::span<const uint8_t>) override {}
  void AuxRead(std::span<const uint8_t>) override {}

  std::vector<uint16_t> waits;

 private:
  Link& link_;
};

}  // namespace volmar::testing
