// Two taps on one line: the line monitor's ring and the line served to
// readers, or a capture file and the line served. Either may be unset.
#pragma once

#include "link/monitor/line_tap.h"

namespace volmar {

// Passes each event on at once, in the caller's thread: the first tap gets it before the second,
// with the same span and values. Nothing is copied or kept here, so a slow tap delays both the
// other one and the caller. The taps are not owned; each must outlive this object or, for the
// second, be replaced before it goes.
class TeeTap final : public LineTap {
 public:
  TeeTap(LineTap* first, LineTap* second) : first_(first), second_(second) {}
  // Null switches the second tap off. There is no lock, and every event reads the pointer twice,
  // for the test and the call, so don't change it while another thread delivers events.
  void set_second(LineTap* second) { second_ = second; }

  void FrameWritten(std::span<const uint8_t> frame, int attempt) override {
    if (first_ != nullptr) first_->FrameWritten(frame, attempt);
    if (second_ != nullptr) second_->FrameWritten(frame, attempt);
  }
  void ReplyRead(std::span<const uint8_t> reply, int attempt, ReplyVerdict verdict) override {
    if (first_ != nullptr) first_->ReplyRead(reply, attempt, verdict);
    if (second_ != nullptr) second_->ReplyRead(reply, attempt, verdict);
  }
  void LeftOverDiscarded(std::span<const uint8_t> bytes) override {
    if (first_ != nullptr) first_->LeftOverDiscarded(bytes);
    if (second_ != nullptr) second_->LeftOverDiscarded(bytes);
  }
  void AuxWritten(std::span<const uint8_t> bytes) override {
    if (first_ != nullptr) first_->AuxWritten(bytes);
    if (second_ != nullptr) second_->AuxWritten(bytes);
  }
  void AuxRead(std::span<const uint8_t> bytes) override {
    if (first_ != nullptr) first_->AuxRead(bytes);
    if (second_ != nullptr) second_->AuxRead(bytes);
  }
  void DeviceChanged(ComPort port, const ConnectionState& state) override {
    if (first_ != nullptr) first_->DeviceChanged(port, state);
    if (second_ != nullptr) second_->DeviceChanged(port, state);
  }

 private:
  LineTap* const first_;
  LineTap* second_;
};

}  // namespace volmar
