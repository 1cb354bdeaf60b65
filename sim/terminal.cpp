/*
 * Plays one terminal: it takes a request payload, changes its state and fills in a reply. Handle()
 * first brings the lively values and the auxiliary receiver up to the given time, then lets setup
 * mode or a status override answer in place of the command, or else has Carry() dispatch it to its
 * handler. Auxiliary text comes last, in the room the other records leave. Time comes from the
 * callers alone; the lively values are worked out from a base that SetLively() and Preset() set.
 */
#include "sim/terminal.h"

#include <algorithm>

#include "link/clock.h"
#include "sim/bounded_log.h"
#include "sim/crc16.h"
#include "sim/protocol_numbers.h"

namespace volmar::sim {
namespace {

constexpr uint8_t kKeyGroup = 1;
// The console keeps 48 bytes of a data text, the zero byte included.
constexpr size_t kMaxDataText = 47;
constexpr uint8_t kValuesFollow = 0xAA;
constexpr uint16_t kProgramAreaStart = 0x1800;
// The firmware's CRC lies right behind the program area it covers, 0xF000 - 0x1800 = 55296 bytes.
constexpr uint16_t kFirmwareCrcAddress = 0xF000;
constexpr size_t kBlockSize = 64;
// The longest EEPROM print the terminal takes: its print buffer's size, and
// the most the console asks for.
constexpr uint16_t kMaxPrintLength = 4096;

// Lively values: counter 0 counts every 100 ms, counter 1 every second, the
// encoder swings 400 steps forth and back in 8 s, an input bit walks every 500 ms.
constexpr uint64_t kCounter0StepUs = 100'000;
constexpr uint64_t kCounter1StepUs = 1'000'000;
constexpr uint64_t kEncoderStepUs = 10'000;
constexpr uint64_t kEncoderSwing = 400;
constexpr uint64_t kInputStepUs = 500'000;

uint16_t U16(const std::vector<uint8_t>& p, size_t at) {
  return static_cast<uint16_t>(p[at] | p[at + 1] << 8);
}

// Put together unsigned so that no shift touches a sign bit; FF FF FF FF gives -1. The caller has
// to check that four bytes are there.
int32_t S32(const std::vector<uint8_t>& p, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
                              static_cast<uint32_t>(p[at + 2]) << 16 |
                              static_cast<uint32_t>(p[at + 3]) << 24);
}

bool IsBcd(uint8_t value) {
  return (value >> 4) <= 9 && (value & 0x0F) <= 9;
}

bool IsPoll(uint8_t command) {
  return command == command::kPoll || command == command::kSecondPoll;
}

// Writes a 64-byte block at `address` of a 64 KiB memory, wrapping at its end.
void WriteBlock(std::vector<uint8_t>& memory, uint16_t address, const uint8_t* data) {
  // At address 0xFFE0 the first 32 bytes fill the end and the other 32 start over at 0.
  for (size_t i = 0; i < kBlockSize; ++i) memory[(address + i) % kMemorySize] = data[i];
}

}  // namespace

TerminalState::TerminalState()
    : eeprom(kMemorySize, kErasedByte), program_memory(kMemorySize, kErasedByte) {
  display.fill(std::string(kDisplayColumns, ' '));
  version = "QTN VOLMAR TERMINAL V3.12 2026";
  version.resize(kVersionLength, ' ');
}

Terminal::Terminal(uint8_t address) : address_(address) {}

// A terminal without its two 64 KiB memories, built once as a cheap source for Reset(), which puts
// memories and address back after the copy.
const Terminal& Terminal::Blank() {
  static const Terminal blank = [] {
    Terminal terminal(0);
    terminal.state_.eeprom = std::vector<uint8_t>();
    terminal.state_.program_memory = std::vector<uint8_t>();
    return terminal;
  }();
  return blank;
}

void Terminal::Reset() {
  // Everything but the memories is copied from a blank terminal, so no member
  // can be forgotten; the memories' storage is taken aside and erased.
  std::vector<uint8_t> eeprom = std::move(state_.eeprom);
  std::vector<uint8_t> program_memory = std::move(state_.program_memory);
  const uint8_t own_address = address_;
  *this = Blank();
  address_ = own_address;
  eeprom.assign(kMemorySize, kErasedByte);
  program_memory.assign(kMemorySize, kErasedByte);
  state_.eeprom = std::move(eeprom);
  state_.program_memory = std::move(program_memory);
}

// Brings the values up to now under the old setting, then makes them the new base. Switched on,
// they run on from where they stand; switched off, they stay there.
void Terminal::SetLively(bool on, uint64_t now_us) {
  AdvanceTo(now_us);
  lively_ = on;
  base_ = {state_.encoder, state_.counter0, state_.counter1, now_us};
}

// Works from the base and not from the last call, so the result does not depend on how often it is
// called. 2.5 s after the base, counter 0 is up by 25 and counter 1 by 2. A time before the base
// changes nothing.
void Terminal::AdvanceTo(uint64_t now_us) {
  if (!lively_ || now_us < base_.time_us) return;
  const uint64_t elapsed = now_us - base_.time_us;
  state_.counter0 = static_cast<int32_t>(static_cast<uint32_t>(base_.counter0) +
                                         static_cast<uint32_t>(elapsed / kCounter0StepUs));
  state_.counter1 = static_cast<int32_t>(static_cast<uint32_t>(base_.counter1) +
                                         static_cast<uint32_t>(elapsed / kCounter1StepUs));
  // The phase runs through 800 steps: at 2.5 s it is 250 and the swing 250, at 6 s it is 600 and
  // the swing 800 - 600 = 200.
  const uint64_t phase = (elapsed / kEncoderStepUs) % (2 * kEncoderSwing);
  const uint64_t swing = phase < kEncoderSwing ? phase : 2 * kEncoderSwing - phase;
  state_.encoder =
      static_cast<int32_t>(static_cast<uint32_t>(base_.encoder) + static_cast<uint32_t>(swing));
  state_.inputs = static_cast<uint8_t>(1u << ((now_us / kInputStepUs) % 8));
}

// The presets become the base too, or the next AdvanceTo() of a lively terminal would overwrite
// them.
void Terminal::Preset(int32_t encoder, int32_t counter0, int32_t counter1, uint64_t now_us) {
  state_.encoder = encoder;
  state_.counter0 = counter0;
  state_.counter1 = counter1;
  base_ = {encoder, counter0, counter1, now_us};
}

Reply Terminal::Handle(const std::vector<uint8_t>& payload, uint64_t now_us) {
  Reply reply;
  Handle(payload, now_us, reply);
  return reply;
}

// Both updates come before the reply is built, so it shows the terminal as of `now_us`, with text
// that has just arrived. Setup mode is looked at before the overrides, so it uses up none of their
// counts. Under either the command is not carried out, except that setup mode still gives a poll
// its records.
void Terminal::Handle(const std::vector<uint8_t>& payload, uint64_t now_us, Reply& reply) {
  AdvanceTo(now_us);
  GatherAux(now_us);
  reply.Clear();
  // One allocation in place of one per doubling as records are appended.
  reply.records.reserve(kMaxReplySize);
  reply.motor = state_.motor;
  const uint8_t command = payload.empty() ? 0 : payload[0];

  if (faults_.setup_mode) {
    reply.status = status::kSetupMode;
    if (IsPoll(command)) AppendPollRecords(reply);
  } else if (StatusOverride* override_ = MatchingOverride(payload)) {
    reply.status = override_->status;
  } else {
    Carry(payload, now_us, reply);
  }

  // Joins the confirm reply on top of whatever was decided above, an override included. A waiting
  // key is used up; with none, code 200 is sent.
  if (faults_.key_in_confirm_reply && command == command::kConfirm) {
    uint8_t code = 200;
    if (!keys_.empty()) {
      code = keys_.front();
      keys_.pop_front();
    }
    AppendKey(reply, code);
  }
  // Must stay last: it measures the records already there to see how much text fits.
  AppendAuxRecord(reply);
}

// Takes the first override in list order that is still active and fits, and uses up one of its
// count. One with a block address fits only a payload whose bytes 1 and 2 hold that address; when
// it does not, a later entry can still match.
StatusOverride* Terminal::MatchingOverride(const std::vector<uint8_t>& payload) {
  if (payload.empty()) return nullptr;
  for (StatusOverride& candidate : faults_.status_overrides) {
    if (candidate.command != payload[0] || !candidate.count.active()) continue;
    if (candidate.block_address &&
        (payload.size() < 3 || U16(payload, 1) != *candidate.block_address))
      continue;
    candidate.count.Take();
    return &candidate;
  }
  return nullptr;
}

void Terminal::Carry(const std::vector<uint8_t>& p, uint64_t now_us, Reply& reply) {
  const uint8_t command = p.empty() ? 0 : p[0];
  switch (command) {
    case command::kPoll:
    case command::kSecondPoll:
      AppendPollRecords(reply);
      return;
    case command::kVersionQuery:
      AppendTag(reply.records, record_tag::kVersion);
      // The version record has a fixed size, so a shorter text is filled up with blanks and a
      // longer one cut.
      for (size_t i = 0; i < kVersionLength; ++i)
        reply.records.push_back(i < state_.version.size() ? static_cast<uint8_t>(state_.version[i])
                                                          : uint8_t{' '});
      return;
    case command::kNvram:
      reply.status = Nvram(p, reply);
      return;
    case command::kDisplayText:
      reply.status = Display(p);
      return;
    case command::kOutputs:
      reply.status = Outputs(p);
      return;
    case command::kCounterPresets:
      reply.status = PresetCounters(p, now_us);
      return;
    case command::kConfirm:
      state_.last_confirm.assign(p.begin() + 1, p.end());
      return;
    case command::kQuery:
      state_.last_query.assign(p.begin() + 1, p.end());
      AppendTag(reply.records, record_tag::kDataText);
      reply.records.push_back(p.size() > 3 ? p[3] : 0);
      reply.records.insert(reply.records.end(), state_.data_text.begin(),
                           state_.data_text.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                          state_.data_text.size(), kMaxDataText)));
      reply.records.push_back(0);
      return;
    case command::kDisplayFromEeprom:
      reply.status = DisplayFromEeprom(p);
      return;
    case command::kEepromPrint:
      reply.status = PrintEeprom(p, now_us);
      return;
    case command::kParameterBlock:
      reply.status = ParameterBlock(p, now_us);
      return;
    case command::kMode:
      if (p.size() < 3) {
        reply.status = status::kParameterError;
        return;
      }
      state_.mode_selector = p[1];
      state_.mode = p[2];
      return;
    case command::kSetClock:
      reply.status = SetClock(p);
      return;
    case command::kMemoryBlockWrite:
      reply.status = WriteEeprom(p);
      return;
    case command::kEnterProgramming:
      state_.programming = true;
      // The last verdict goes, and there is none until the CRC block is written again.
      state_.firmware_crc_ok.reset();
      return;
    case command::kFirmwareBlock:
      reply.status = WriteFirmware(p);
      return;
    case command::kEndProgramming:
      state_.programming = false;
      return;
    case command::kRs232Data:
      AuxSend(p.data() + 1, p.size() - 1, now_us);
      return;
    default:
      reply.status = status::kUnknownCommand;
      return;
  }
}

// Byte 1 picks the direction: 1 reads, 0 writes. A write must bring all the bytes; a shorter one
// is refused and changes nothing.
uint8_t Terminal::Nvram(const std::vector<uint8_t>& p, Reply& reply) {
  if (p.size() >= 2 && p[1] == 1) {
    AppendTag(reply.records, record_tag::kNvram);
    reply.records.insert(reply.records.end(), state_.nvram.begin(), state_.nvram.end());
    return status::kOk;
  }
  if (p.size() >= 2 + state_.nvram.size() && p[1] == 0) {
    std::copy_n(p.begin() + 2, state_.nvram.size(), state_.nvram.begin());
    return status::kOk;
  }
  return status::kParameterError;
}

uint8_t Terminal::Display(const std::vector<uint8_t>& p) {
  if (p.size() < 2 || p[1] < 1 || p[1] > kDisplayRows) return status::kParameterError;
  std::string& row = state_.display[p[1] - 1];
  const size_t count = std::min(p.size() - 2, kDisplayColumns);
  for (size_t i = 0; i < count; ++i) row[i] = static_cast<char>(p[2 + i]);
  return status::kOk;
}

uint8_t Terminal::Outputs(const std::vector<uint8_t>& p) {
  // The second byte is the complement of the first: a check against a garbled request.
  if (p.size() < 3 || p[2] != static_cast<uint8_t>(0xFF - p[1])) return status::kParameterError;
  state_.output1 = (p[1] & 0x01) != 0;
  state_.output2 = (p[1] & 0x02) != 0;
  return status::kOk;
}

uint8_t Terminal::PresetCounters(const std::vector<uint8_t>& p, uint64_t now_us) {
  if (p.size() < 13) return status::kParameterError;
  Preset(S32(p, 1), S32(p, 5), S32(p, 9), now_us);
  return status::kOk;
}

uint8_t Terminal::DisplayFromEeprom(const std::vector<uint8_t>& p) {
  if (p.size() < 6) return status::kParameterError;
  const DisplayCommand command{p[1], p[2], U16(p, 3), p[5]};
  if (command.row < 1 || command.row > kDisplayRows || command.column < 1 ||
      command.column > kDisplayColumns)
    return status::kParameterError;
  state_.last_display_command = command;
  std::string& row = state_.display[command.row - 1];
  // Stops at the row's end: from column 19 of 20, a length of 5 writes two characters.
  for (size_t i = 0; i < command.length && command.column - 1 + i < kDisplayColumns; ++i)
    row[command.column - 1 + i] =
        static_cast<char>(state_.eeprom[(command.address + i) % kMemorySize]);
  return status::kOk;
}

uint8_t Terminal::PrintEeprom(const std::vector<uint8_t>& p, uint64_t now_us) {
  if (p.size() < 5) return status::kParameterError;
  const EepromPrint print{U16(p, 1), U16(p, 3)};
  if (print.length > kMaxPrintLength) return status::kParameterError;
  state_.last_eeprom_print = print;
  // The print wraps at the memory's end; the second part follows the first on the wire.
  const size_t before_end = std::min<size_t>(print.length, kMemorySize - print.address);
  // With address 0xFFF0 and length 32, 16 bytes go from here and 16 from address 0. The second
  // call queues behind the first through aux_tx_free_us_.
  AuxSend(state_.eeprom.data() + print.address, before_end, now_us);
  AuxSend(state_.eeprom.data(), print.length - before_end, now_us);
  return status::kOk;
}

// Byte 1 is the block's number and byte 2 tells a clear from values that follow. The clear is
// decided first, since such a request need not carry values.
uint8_t Terminal::ParameterBlock(const std::vector<uint8_t>& p, uint64_t now_us) {
  if (p.size() < 3 || (p[2] != kValuesFollow && p[2] != 0)) return status::kParameterError;
  const bool clear = p[2] == 0;
  switch (p[1]) {
    case 0:
      if (clear) {
        state_.calibration = 0;
        state_.interface_flags = 0;
        return status::kOk;
      }
      if (p.size() < 6) return status::kParameterError;
      state_.calibration = static_cast<uint16_t>(p[3] << 8 | p[4]);  // most significant first
      state_.interface_flags = p[5];
      return status::kOk;
    case 16: {
      if (clear) {
        state_.scroll = {};
        return status::kOk;
      }
      if (p.size() < 7 || p[3] < 1 || p[3] > kDisplayRows) return status::kParameterError;
      // Byte 5 is the text's length less the 20 blanks that run it off the row.
      const size_t length = std::min<size_t>(size_t{p[5]} + kDisplayColumns, p.size() - 7);
      state_.scroll = {true, p[3], p[4],
                       std::string(reinterpret_cast<const char*>(p.data() + 7), length), now_us};
      return status::kOk;
    }
    default:
      return status::kParameterError;
  }
}

uint8_t Terminal::SetClock(const std::vector<uint8_t>& p) {
  // Seven BCD bytes, kept as they came; one bad digit refuses them all, so the clock is not half
  // set.
  if (p.size() < 8 || !std::all_of(p.begin() + 1, p.begin() + 8, IsBcd))
    return status::kParameterError;
  state_.clock = ClockFields{p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
  return status::kOk;
}

uint8_t Terminal::WriteEeprom(const std::vector<uint8_t>& p) {
  if (p.size() < 3 + kBlockSize) return status::kParameterError;
  WriteBlock(state_.eeprom, U16(p, 1), p.data() + 3);
  return status::kOk;
}

uint8_t Terminal::WriteFirmware(const std::vector<uint8_t>& p) {
  // Firmware is taken only while programming is on, and the refusal comes before the length is
  // looked at.
  if (!state_.programming) return status::kCannotCarryOut;
  if (p.size() < 3 + kBlockSize) return status::kParameterError;
  const uint16_t block_address = U16(p, 1);
  WriteBlock(state_.program_memory, block_address, p.data() + 3);
  // The check runs when the block at the CRC's address arrives, so the console has to send that
  // one last. The block must already be in memory by then, as its first two bytes are the expected
  // CRC, low byte first.
  if (block_address == kFirmwareCrcAddress) {
    const uint16_t crc = Crc16(state_.program_memory.data() + kProgramAreaStart,
                               kFirmwareCrcAddress - kProgramAreaStart);
    state_.firmware_crc_ok = crc == U16(state_.program_memory, kFirmwareCrcAddress);
  }
  return status::kOk;
}

void Terminal::AppendPollRecords(Reply& reply) {
  auto& r = reply.records;
  AppendTag(r, record_tag::kInputs);
  r.push_back(state_.inputs);
  AppendTag(r, record_tag::kCounter0);
  AppendU32(r, static_cast<uint32_t>(state_.counter0));
  AppendTag(r, record_tag::kCounter1);
  AppendU32(r, static_cast<uint32_t>(state_.counter1));
  AppendTag(r, record_tag::kEncoder);
  AppendU32(r, static_cast<uint32_t>(state_.encoder));
  if (!keys_.empty()) {
    AppendKey(reply, keys_.front());
    keys_.pop_front();
  }
}

void Terminal::AppendKey(Reply& reply, uint8_t code) {
  AppendTag(reply.records, record_tag::kKey);
  reply.records.push_back(kKeyGroup);
  reply.records.push_back(code);
}

void Terminal::AuxSend(const uint8_t* data, size_t count, uint64_t now_us) {
  const uint64_t byte_us = ByteTimeUs(kAuxBaud);
  // Waits for the port to finish what it is sending. With a byte time of 1000, two bytes sent at
  // 5000 arrive at 6000 and 7000, and a send at 5500 starts at 7000.
  const uint64_t start_us = std::max(now_us, aux_tx_free_us_);
  const auto byte_at = [&](size_t i) { return TimedByte{start_us + (i + 1) * byte_us, data[i]}; };
  for (size_t i = 0; i < count; ++i) {
    state_.aux_sent.push_back(data[i]);
    KeepRecent(state_.aux_sent, log_limit_);
  }
  aux_out_.PushRun(count, byte_at);
  if (faults_.aux_short) aux_looped_.PushRun(count, byte_at);
  aux_tx_free_us_ = start_us + count * byte_us;
}

void Terminal::GatherAux(uint64_t now_us) {
  uint8_t bytes[64];
  for (size_t count; (count = TakeAuxBytes(now_us, bytes, sizeof bytes)) > 0;) {
    for (size_t i = 0; i < count; ++i) {
      state_.aux_received.push_back(bytes[i]);
      KeepRecent(state_.aux_received, log_limit_);
      // CR and LF end a line; a zero byte cannot travel inside a text record.
      if (bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != 0)
        aux_text_.push_back(static_cast<char>(bytes[i]));
    }
  }
}

// The RX's next bytes by `now_us` in the order they arrived: from whichever
// of its two sources has the next one, up to the other's next. At the same
// time a byte from the wire comes before one through the short.
size_t Terminal::TakeAuxBytes(uint64_t now_us, uint8_t* bytes, size_t count) {
  // The looped byte is strictly earlier, so the other time is at least 1 and the subtraction
  // cannot wrap. Stopping one microsecond short leaves a tie to the wire: with looped bytes at 100
  // and 102 and a wire byte at 102, this takes only the first.
  if (aux_looped_.NextUs() < aux_rx_.NextUs())
    return aux_looped_.Take(bytes, count, std::min(now_us, aux_rx_.NextUs() - 1));
  return aux_rx_.Take(bytes, count, std::min(now_us, aux_looped_.NextUs()));
}

void Terminal::AppendAuxRecord(Reply& reply) {
  if (aux_text_.empty()) return;
  // As much of the text as the reply has room for and the console decodes;
  // the rest waits for the next one.
  const size_t base = reply.records.size();
  // A longer text could not fit even with no byte doubled: around the
  // records go the header, the motor byte, the length pair and the CRC, and
  // around the text its tag, type byte and closing zero.
  const size_t around = 5 + (reply.motor ? 1 : 0) + 2 + 2 + base + 3;
  const size_t room = kMaxReplySize - std::min(kMaxReplySize, around);
  // Tries the longest text first, since doubled 0xAA bytes, in the CRC too, make the size hard to
  // foretell. After a poll's 17 bytes without a key, `room` is 98 with a motor byte, but the
  // console's limit of 64 after the first record leaves 15 + 3 + 46, so 46 characters go.
  for (size_t take = std::min(aux_text_.size(), room); take > 0; --take) {
    reply.records.resize(base);
    AppendTag(reply.records, record_tag::kExtDataText);
    reply.records.push_back(kRecordDataType);
    reply.records.insert(reply.records.end(), aux_text_.begin(),
                         aux_text_.begin() + static_cast<std::ptrdiff_t>(take));
    reply.records.push_back(0);
    // The cheap check first: it spares most encodings.
    if (DecodedWhole(reply.records) && EncodedSize(reply) <= kMaxReplySize) {
      aux_text_.erase(0, take);
      return;
    }
  }
  // Nothing fits: the last try is taken off and the text stays for a later reply.
  reply.records.resize(base);
}

std::string Terminal::ScrollWindow(uint64_t now_us) const {
  const ScrollingText& s = state_.scroll;
  if (!s.active || s.text.empty()) return {};
  // `time` counts in 10 ms and 0 is taken as 1. At 5, a step lasts 50 ms and 1.2 s shift the text
  // by 24 characters.
  const uint64_t step_us = std::max<uint64_t>(s.time, 1) * 10'000;
  const size_t offset =
      static_cast<size_t>(((now_us - std::min(now_us, s.started_us)) / step_us) % s.text.size());
  std::string window;
  for (size_t i = 0; i < kDisplayColumns; ++i)
    window.push_back(s.text[(offset + i) % s.text.size()]);
  return window;
}

}  // namespace volmar::sim
