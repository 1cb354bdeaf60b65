// One simulated terminal: carries out the requests addressed to it and says
// what to answer. Time comes in as an argument (virtual time in tests, real
// time behind the pseudo-terminals), so the terminal itself reads no clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/faults.h"
#include "sim/reply_frame.h"
#include "sim/terminal_state.h"
#include "sim/timed_queue.h"

namespace volmar::sim {

class Terminal {
 public:
  static constexpr uint32_t kAuxBaud = 9600;
  static constexpr uint8_t kRecordDataType = 1;

  explicit Terminal(uint8_t address);

  // Back to as it was built at its address: state, faults, keys, lively
  // values and auxiliary traffic. The memories keep their storage and are
  // erased in place, so a reset allocates none of their 128 KiB.
  void Reset();
  // Equal in everything a terminal keeps: a reset terminal equals a new one.
  bool operator==(const Terminal&) const = default;

  uint8_t address() const { return address_; }
  TerminalState& state() { return state_; }
  const TerminalState& state() const { return state_; }
  Faults& faults() { return faults_; }
  const Faults& faults() const { return faults_; }

  // Time between a request's last byte and the reply's first.
  uint32_t processing_delay_us() const { return processing_delay_us_; }
  void set_processing_delay_us(uint32_t us) { processing_delay_us_ = us; }

  // Lively: counters count, the encoder turns and the inputs change with
  // time. Off: they hold whatever is set.
  bool lively() const { return lively_; }
  void SetLively(bool on, uint64_t now_us);
  // Moves the lively values on to `now_us`.
  void AdvanceTo(uint64_t now_us);
  // Sets the counters and encoder as command 60 does.
  void Preset(int32_t encoder, int32_t counter0, int32_t counter1, uint64_t now_us);

  // Queues a key; each poll reports one.
  void PressKey(uint8_t code) { keys_.push_back(code); }
  size_t queued_keys() const { return keys_.size(); }

  // Carries out one request (its payload bytes) at `now_us` and gives the reply.
  Reply Handle(const std::vector<uint8_t>& payload, uint64_t now_us);
  // The same into `reply`, whose storage is used again.
  void Handle(const std::vector<uint8_t>& payload, uint64_t now_us, Reply& reply);

  // A byte arrives on the auxiliary port's RX at `time_us`.
  void AuxReceive(TimedByte byte) { aux_rx_.Push(byte); }
  // `count` bytes arrive in time order, `byte_at(i)` giving the i-th.
  template <typename ByteAt>
  void AuxReceive(size_t count, ByteAt byte_at) {
    aux_rx_.PushRun(count, byte_at);
  }
  // Sends bytes out of the auxiliary port's TX from `now_us` on, at 9600 baud.
  void AuxSend(const uint8_t* data, size_t count, uint64_t now_us);
  // The bytes that have left the auxiliary TX and are not yet on a wire.
  TimedQueue& aux_output() { return aux_out_; }
  // Aux RX bytes gathered and not yet reported.
  const std::string& pending_aux_text() const { return aux_text_; }

  // Bounds the logs of the auxiliary port (TerminalState's aux_sent and
  // aux_received) to their recent bytes, see KeepRecent; 0 keeps them all.
  void set_log_limit(size_t count) { log_limit_ = count; }

  // The 20 characters the scrolling text shows at `now_us`; empty when none runs.
  std::string ScrollWindow(uint64_t now_us) const;

 private:
  void Carry(const std::vector<uint8_t>& payload, uint64_t now_us, Reply& reply);
  StatusOverride* MatchingOverride(const std::vector<uint8_t>& payload);
  void AppendPollRecords(Reply& reply);
  void AppendKey(Reply& reply, uint8_t code);
  void GatherAux(uint64_t now_us);
  size_t TakeAuxBytes(uint64_t now_us, uint8_t* bytes, size_t count);
  void AppendAuxRecord(Reply& reply);
  // A new terminal whose memories hold no storage, the pattern of a reset.
  static const Terminal& Blank();

  uint8_t Display(const std::vector<uint8_t>& p);
  uint8_t Outputs(const std::vector<uint8_t>& p);
  uint8_t PresetCounters(const std::vector<uint8_t>& p, uint64_t now_us);
  uint8_t Nvram(const std::vector<uint8_t>& p, Reply& reply);
  uint8_t DisplayFromEeprom(const std::vector<uint8_t>& p);
  uint8_t PrintEeprom(const std::vector<uint8_t>& p, uint64_t now_us);
  uint8_t ParameterBlock(const std::vector<uint8_t>& p, uint64_t now_us);
  uint8_t SetClock(const std::vector<uint8_t>& p);
  uint8_t WriteEeprom(const std::vector<uint8_t>& p);
  uint8_t WriteFirmware(const std::vector<uint8_t>& p);

  uint8_t address_;
  TerminalState state_;
  Faults faults_;
  uint32_t processing_delay_us_ = 1000;

  bool lively_ = true;
  struct LiveBase {
    int32_t encoder = 0;
    int32_t counter0 = 0;
    int32_t counter1 = 0;
    uint64_t time_us = 0;
    bool operator==(const LiveBase&) const = default;
  } base_;

  std::deque<uint8_t> keys_;
  // What arrives on the auxiliary port's RX: from the wire, and from its own
  // TX through a short. Each comes in time order; kept apart, neither is
  // merged into the other's thousands of bytes of an EEPROM print.
  TimedQueue aux_rx_;
  TimedQueue aux_looped_;
  std::string aux_text_;
  TimedQueue aux_out_;
  uint64_t aux_tx_free_us_ = 0;
  size_t log_limit_ = 0;
};

}  // namespace volmar::sim
