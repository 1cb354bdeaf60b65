/*
 * Carries bytes between the console and the simulated terminals, giving each byte an arrival time.
 * Console bytes go through the parser; each request is logged and, if a terminal has its address,
 * handled there, after which that terminal's faults shape the encoded answer queued for the
 * console. Auxiliary output moves to a queue of its own, for the wired terminal only. Noise bytes
 * are made up only when the console asks what has arrived.
 */
#include "sim/simulated_line.h"

#include <algorithm>

#include "link/clock.h"
#include "sim/bounded_log.h"

namespace volmar::sim {
namespace {

constexpr uint8_t kWrongStartByte = 0x55;
// Flips the lowest bit of both CRC bytes: 0x1234 goes out as 0x1335.
constexpr uint16_t kCrcError = 0x0101;
constexpr size_t kOversizeLength = 160;
constexpr uint8_t kFiller = 0x00;
// What a terminal sends in place of a reply when it talks garbage.
constexpr uint8_t kGarbage[] = {0x13, 0x37, 0xC0, 0xFF, 0xEE, 0x55, 0x00, 0x42, 0x99, 0x01};

}  // namespace

void SimulatedLine::Reset() {
  // Everything is copied from a new line, so no member can be forgotten; a
  // copy into a container keeps the container's storage. The terminals are
  // taken aside and reset in place.
  static const SimulatedLine kNew;
  // Moving the map keeps its nodes, so references to terminals stay good across a reset.
  std::map<uint8_t, Terminal> kept = std::move(terminals_);
  *this = kNew;
  for (auto& entry : kept) entry.second.Reset();
  terminals_ = std::move(kept);
}

Terminal& SimulatedLine::AddTerminal(uint8_t address) {
  Terminal& added = terminals_.try_emplace(address, address).first->second;
  added.set_log_limit(log_limit_);
  return added;
}

void SimulatedLine::set_log_limit(size_t count) {
  log_limit_ = count;
  for (auto& entry : terminals_) entry.second.set_log_limit(count);
}

Terminal* SimulatedLine::FindTerminal(uint8_t address) {
  const auto found = terminals_.find(address);
  return found == terminals_.end() ? nullptr : &found->second;
}

void SimulatedLine::SetNoise(uint64_t interval_us, uint64_t now_us) {
  noise_interval_us_ = interval_us;
  next_noise_us_ = now_us + interval_us;
}

void SimulatedLine::FromConsole(const uint8_t* data, size_t count, uint64_t arrived_us) {
  const uint64_t byte_us = ByteTimeUs(baud_);
  ParsedFrame frame;
  for (size_t i = 0; i < count; ++i) {
    parser_.Feed(data[i]);
    // Dates each byte back from the last one: three bytes ending at 10000 with a byte time of 1000
    // arrived at 8000, 9000 and 10000. The minimum keeps an early time from wrapping below zero.
    const uint64_t at = arrived_us - std::min(arrived_us, (count - 1 - i) * byte_us);
    while (parser_.TakeFrame(frame)) {
      requests_.push_back({frame.address, std::move(frame.payload), at});
      if (Terminal* addressed = FindTerminal(frame.address))
        Answer(*addressed, requests_.back().payload, at);
      // Trimmed only after Answer(), which reads the payload through a reference into this log.
      KeepRecent(requests_, log_limit_);
    }
  }
}

void SimulatedLine::Answer(Terminal& terminal, const std::vector<uint8_t>& payload,
                           uint64_t arrived_us) {
  Faults& faults = terminal.faults();
  // The request is not even handled, so the terminal's state stays as it was.
  if (faults.no_answer.Take()) return;

  uint64_t start = arrived_us + terminal.processing_delay_us();
  if (faults.late_answer.Take()) start += uint64_t{faults.late_answer_ms} * 1000;
  Reply& reply = answer_.reply;
  terminal.Handle(payload, start, reply);
  CollectAux(terminal);

  std::vector<uint8_t>& bytes = answer_.bytes;
  if (faults.garbage.Take()) {
    bytes.assign(std::begin(kGarbage), std::end(kGarbage));
  } else {
    uint16_t crc_error = 0;
    if (faults.wrong_crc.Take()) {
      crc_error = kCrcError;
      // Without a record area the frame has no CRC that could be wrong.
      reply.force_record_area = true;
    }
    EncodeReply(terminal.address(), reply, crc_error, bytes);
    if (faults.wrong_start_byte.Take()) bytes[0] = kWrongStartByte;
    if (faults.oversize.Take()) bytes.resize(std::max(bytes.size(), kOversizeLength), kFiller);
  }

  const size_t split_at = faults.split_answer.Take() ? bytes.size() / 2 : bytes.size();
  const uint64_t gap_us = uint64_t{faults.split_gap_ms} * 1000;
  const uint64_t byte_us = ByteTimeUs(baud_);
  // A byte counts as arrived when its last bit is in, hence i + 1. With start 5000, byte time
  // 1000, ten bytes and a gap of 20 ms, byte 4 arrives at 10000 and byte 5 at 31000.
  to_console_.PushRun(bytes.size(), [&](size_t i) {
    return TimedByte{start + (i + 1) * byte_us + (i >= split_at ? gap_us : 0), bytes[i]};
  });
}

void SimulatedLine::CollectAux(Terminal& terminal) {
  // The port of any other terminal is wired to nothing.
  if (terminal.address() == aux_terminal_)
    terminal.aux_output().MoveTo(to_console_aux_);
  else
    terminal.aux_output().Clear();
}

void SimulatedLine::MakeNoise(uint64_t now_us) {
  if (noise_interval_us_ == 0) return;
  // Each missed byte gets its own due time, so the noise is the same however seldom the console
  // asks.
  while (next_noise_us_ <= now_us) {
    noise_seed_ = noise_seed_ * 1103515245u + 12345u;
    to_console_.Push({next_noise_us_, static_cast<uint8_t>(noise_seed_ >> 16)});
    next_noise_us_ += noise_interval_us_;
  }
}

size_t SimulatedLine::ConsoleWaiting(uint64_t now_us) {
  MakeNoise(now_us);
  return to_console_.Arrived(now_us);
}

size_t SimulatedLine::ConsoleRead(uint8_t* data, size_t count, uint64_t now_us) {
  MakeNoise(now_us);
  return to_console_.Take(data, count, now_us);
}

uint64_t SimulatedLine::NextConsoleByteUs() const {
  uint64_t next = to_console_.NextUs();
  // The next noise byte is not in the queue yet, so its time is weighed in here.
  if (noise_interval_us_ != 0) next = std::min(next, next_noise_us_);
  return next;
}

void SimulatedLine::FromConsoleAux(const uint8_t* data, size_t count, uint64_t start_us) {
  Terminal* wired = FindTerminal(aux_terminal_);
  if (!wired) return;
  const uint64_t byte_us = ByteTimeUs(Terminal::kAuxBaud);
  wired->AuxReceive(count, [&](size_t i) {
    return TimedByte{start_us + (i + 1) * byte_us, data[i]};
  });
}

size_t SimulatedLine::AuxWaiting(uint64_t now_us) {
  return to_console_aux_.Arrived(now_us);
}

size_t SimulatedLine::AuxRead(uint8_t* data, size_t count, uint64_t now_us) {
  return to_console_aux_.Take(data, count, now_us);
}

uint64_t SimulatedLine::NextAuxByteUs() const {
  return to_console_aux_.NextUs();
}

void SimulatedLine::DiscardAuxBefore(uint64_t now_us) {
  to_console_aux_.DropBefore(now_us);
}

void SimulatedLine::AdvanceTo(uint64_t now_us) {
  for (auto& entry : terminals_) entry.second.AdvanceTo(now_us);
}

}  // namespace volmar::sim
