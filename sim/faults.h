// Faults a simulated terminal can be told to make, each for a number of
// replies or for every reply from now on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace volmar::sim {

// How many of the coming replies a fault spoils.
class FaultCount {
 public:
  static constexpr int kAlways = -1;

  void Always() { remaining_ = kAlways; }
  void Times(int count) { remaining_ = count; }
  void Off() { remaining_ = 0; }
  bool active() const { return remaining_ != 0; }

  bool operator==(const FaultCount&) const = default;

  // True when the fault applies to this reply; uses up one of its count.
  bool Take() {
    if (remaining_ == 0) return false;
    if (remaining_ > 0) --remaining_;
    return true;
  }

 private:
  int remaining_ = 0;
};

// The terminal answers `command` (and, for block writes 3 and 17, only the
// block at `block_address`) with `status` and carries nothing out.
struct StatusOverride {
  uint8_t command = 0;
  std::optional<uint16_t> block_address;
  uint8_t status = 0;
  FaultCount count;
  bool operator==(const StatusOverride&) const = default;
};

struct Faults {
  // The terminal hears nothing: no answer and no effect.
  FaultCount no_answer;
  // The answer comes `late_answer_ms` after the usual processing delay.
  FaultCount late_answer;
  uint32_t late_answer_ms = 0;
  // The answer goes out in two pieces, the second `split_gap_ms` after the first.
  FaultCount split_answer;
  uint32_t split_gap_ms = 0;
  // The record area's CRC is wrong (a reply without records gets an empty
  // record area with a wrong CRC).
  FaultCount wrong_crc;
  // The reply starts with 0x55 in place of 0xAA.
  FaultCount wrong_start_byte;
  // Bytes that are no reply at all, in place of the reply.
  FaultCount garbage;
  // The reply is followed by filler bytes up to 160 bytes in all.
  FaultCount oversize;
  std::vector<StatusOverride> status_overrides;

  // Status 1 to everything; the polls still report their records.
  bool setup_mode = false;
  // The auxiliary port's RX and TX are shorted: what leaves TX comes back on RX.
  bool aux_short = false;
  // A key record rides on the reply to command 54 (one queued key, or key 200).
  bool key_in_confirm_reply = false;

  bool operator==(const Faults&) const = default;
};

}  // namespace volmar::sim
