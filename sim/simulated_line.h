// The serial line with its terminals: what the console sends reaches every
// terminal, the one at the frame's address answers, and its reply bytes are
// queued for the console with the time each one arrives. The line keeps no
// clock: callers pass the time (virtual in tests, real behind the
// pseudo-terminals).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/request_parser.h"
#include "sim/terminal.h"
#include "sim/timed_queue.h"

namespace volmar::sim {

// A request as a terminal heard it.
struct Request {
  uint8_t address = 0;
  std::vector<uint8_t> payload;  // the N request bytes, undoubled, without the CRC
  uint64_t time_us = 0;          // when its last byte arrived
  bool operator==(const Request&) const = default;
};

class SimulatedLine {
 public:
  // Every terminal back to as it was built, at the same addresses, and the
  // line as new: nothing on its way, no request heard, no noise, the baud
  // rate and the auxiliary wiring as built. Cheaper than a new line: the
  // terminals keep their memories' storage and the queues theirs.
  void Reset();
  // Equal in everything the line and its terminals keep.
  bool operator==(const SimulatedLine&) const = default;

  // Adds a terminal at `address` (or gives the one already there).
  Terminal& AddTerminal(uint8_t address);
  Terminal* FindTerminal(uint8_t address);
  // The terminal at `address`, which must exist.
  Terminal& terminal(uint8_t address) { return terminals_.at(address); }
  std::map<uint8_t, Terminal>& terminals() { return terminals_; }

  // The line's baud rate; 0 until set (the in-memory line takes the main port's).
  uint32_t baud() const { return baud_; }
  void set_baud(uint32_t baud) { baud_ = baud; }

  // The terminal whose auxiliary RS232 port is wired to the console.
  uint8_t aux_terminal() const { return aux_terminal_; }
  void set_aux_terminal(uint8_t address) { aux_terminal_ = address; }

  // Line noise: a garbage byte arrives at the console every `interval_us`
  // from `now_us` on; 0 stops it.
  void SetNoise(uint64_t interval_us, uint64_t now_us);

  // Bytes from the console whose last one arrived at `arrived_us`.
  void FromConsole(const uint8_t* data, size_t count, uint64_t arrived_us);
  // Bytes for the console that have arrived by `now_us`, and taking them.
  size_t ConsoleWaiting(uint64_t now_us);
  size_t ConsoleRead(uint8_t* data, size_t count, uint64_t now_us);
  // When the next byte for the console arrives; UINT64_MAX when none is on its way.
  uint64_t NextConsoleByteUs() const;

  // Bytes the console writes on its auxiliary port, the first leaving at
  // `start_us`, each one 9600-baud byte time after the one before.
  void FromConsoleAux(const uint8_t* data, size_t count, uint64_t start_us);
  size_t AuxWaiting(uint64_t now_us);
  size_t AuxRead(uint8_t* data, size_t count, uint64_t now_us);
  uint64_t NextAuxByteUs() const;
  // Drops what reached the console's auxiliary port before `now_us` (a closed
  // port keeps nothing).
  void DiscardAuxBefore(uint64_t now_us);

  // Moves every terminal's lively values on to `now_us`.
  void AdvanceTo(uint64_t now_us);

  const std::vector<Request>& Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }
  // Bounds the log of requests and the terminals' logs of their auxiliary
  // port, those of terminals added later too, to the last `count` entries
  // (see KeepRecent; a long-running demo); 0 keeps them all.
  void set_log_limit(size_t count);
  size_t broken_frames() const { return parser_.broken_frames(); }

 private:
  void Answer(Terminal& terminal, const std::vector<uint8_t>& payload, uint64_t arrived_us);
  void CollectAux(Terminal& terminal);
  void MakeNoise(uint64_t now_us);

  std::map<uint8_t, Terminal> terminals_;
  RequestParser parser_;
  std::vector<Request> requests_;
  size_t log_limit_ = 0;
  TimedQueue to_console_;
  TimedQueue to_console_aux_;
  // An answer as the terminal gives it and as it goes on the line, kept so
  // that answering allocates nothing. It means nothing between answers, so
  // two lines compare equal whatever it holds.
  struct AnswerStorage {
    Reply reply;
    std::vector<uint8_t> bytes;
    bool operator==(const AnswerStorage&) const { return true; }
  } answer_;
  uint32_t baud_ = 0;
  uint8_t aux_terminal_ = 1;
  uint64_t noise_interval_us_ = 0;
  uint64_t next_noise_us_ = 0;
  uint32_t noise_seed_ = 1;
};

}  // namespace volmar::sim
