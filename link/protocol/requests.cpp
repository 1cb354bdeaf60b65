/*
 * Lays out the payload of each request: a command byte, then that command's fields in the order of
 * the chained calls. Every function starts a new RequestWriter at byte 0 of the shared buffer and
 * so overwrites what was there; bytes past the returned length keep their old contents. BuildFrame
 * later moves the payload up within the same buffer, so a request must be written again before it
 * can be framed again.
 */
#include "link/protocol/requests.h"

#include <algorithm>

#include "link/protocol/command_codes.h"
#include "link/protocol/request_writer.h"

namespace volmar {
namespace {

// Command 122 carries a block number, then 0xAA and the block's values, or 0
// and nothing after it.
constexpr uint8_t kScrollingTextBlock = 16;
constexpr uint8_t kCalibrationBlock = 0;
// Equal to the frame's start byte, so BuildFrame puts it on the wire twice, while the request
// length counts it once.
constexpr uint8_t kBlockValuesFollow = 0xAA;
constexpr uint8_t kBlockCleared = 0;
// The scrolling text runs out through 21 blanks.
constexpr size_t kScrollingTextPadding = 21;

constexpr uint8_t kNvramWrite = 0;
constexpr uint8_t kNvramRead = 1;

}  // namespace

// Adding 100 before the second remainder brings negative values into 0..99: -1 becomes 99 and goes
// out as 0x99. For 2024 the remainder is 24, and 2 * 16 + 4 is 0x24.
uint8_t Bcd(int value) {
  const int two_digits = ((value % 100) + 100) % 100;
  return static_cast<uint8_t>((two_digits / 10) * 16 + two_digits % 10);
}

uint8_t PutSetClock(RequestBufferArea& request, const ClockReading& now) {
  constexpr uint8_t kClockRunning = 0x01;
  return RequestWriter(request)
      .Byte(command::kSetClock)
      .Byte(Bcd(now.second))
      .Byte(Bcd(now.minute))
      .Byte(Bcd(now.hour))
      .Byte(kClockRunning)
      .Byte(Bcd(now.day))
      .Byte(Bcd(now.month))
      .Byte(Bcd(now.year - 2000))
      .length();
}

// Command and row take two bytes, so at most 253 bytes of text fit; the writer drops the rest
// without a sign to the caller.
uint8_t PutDisplayText(RequestBufferArea& request, uint8_t row, std::span<const uint8_t> text) {
  return RequestWriter(request).Byte(command::kDisplayText).Byte(row).Bytes(text).length();
}

uint8_t PutMode(RequestBufferArea& request, bool on) {
  return RequestWriter(request).Byte(command::kMode).Byte(5).Byte(on ? 1 : 0).length();
}

// Outputs 0x05 go out as 05 FA.
uint8_t PutOutputs(RequestBufferArea& request, uint8_t outputs) {
  return RequestWriter(request).Byte(command::kOutputs).Byte(outputs).Byte(0xFF - outputs).length();
}

uint8_t PutConfirm(RequestBufferArea& request) {
  return RequestWriter(request).Byte(command::kConfirm).Byte(1).Byte(4).Byte(1).length();
}

uint8_t PutQuery(RequestBufferArea& request, bool type_flag) {
  return RequestWriter(request)
      .Byte(command::kQuery)
      .Byte(2)
      .Byte(4)
      .Byte(type_flag ? 1 : 0)
      .length();
}

uint8_t PutCounterPresets(RequestBufferArea& request, uint32_t encoder, uint32_t counter0,
                          uint32_t counter1) {
  // The request is 21 bytes long; its tail carries nothing, so it goes out
  // as zeros rather than as leftovers of earlier exchanges.
  return RequestWriter(request)
      .Byte(command::kCounterPresets)
      .Le32(encoder)
      .Le32(counter0)
      .Le32(counter1)
      .Repeat(0, 8)
      .length();
}

// Only the low 16 bits of the address and the low 8 bits of the length are sent, so the caller
// must keep both in range: a length of 300 would go out as 44.
uint8_t PutDisplayFromEeprom(RequestBufferArea& request, uint8_t row, uint8_t column,
                             uint32_t address, uint32_t length) {
  return RequestWriter(request)
      .Byte(command::kDisplayFromEeprom)
      .Byte(row)
      .Byte(column)
      .Le16(address)
      .Byte(length)
      .length();
}

uint8_t PutPoll(RequestBufferArea& request) {
  return RequestWriter(request).Byte(command::kPoll).length();
}

uint8_t PutSecondPoll(RequestBufferArea& request) {
  return RequestWriter(request).Byte(command::kSecondPoll).length();
}

uint8_t PutVersionQuery(RequestBufferArea& request) {
  return RequestWriter(request).Byte(command::kVersionQuery).length();
}

uint8_t PutNvramRead(RequestBufferArea& request) {
  return RequestWriter(request).Byte(command::kNvram).Byte(kNvramRead).length();
}

uint8_t PutNvramWrite(RequestBufferArea& request, std::span<const uint8_t, kNvramTextLength> text) {
  return RequestWriter(request).Byte(command::kNvram).Byte(kNvramWrite).Bytes(text).length();
}

// Unlike in PutDisplayFromEeprom, the length has 16 bits here.
uint8_t PutEepromPrint(RequestBufferArea& request, uint32_t address, uint32_t length) {
  return RequestWriter(request).Byte(command::kEepromPrint).Le16(address).Le16(length).length();
}

// The longest request has 7 leading bytes, 200 of text, 21 blanks and the closing zero: 229 in
// all, below the writer's limit of 255, so neither the padding nor the zero is cut off.
uint8_t PutScrollingText(RequestBufferArea& request, uint8_t row, uint8_t seconds,
                         std::span<const uint8_t> text) {
  // The minimum also keeps first() within its precondition, as it may not ask for more bytes than
  // the span has. A 5-byte text is padded to 26 and announced as 6; the longest is announced as
  // 201, which still fits the single byte.
  const std::span<const uint8_t> taken = text.first(std::min(text.size(), kScrollingTextLimit));
  // The last byte of the request carries nothing: a zero, not a leftover.
  return RequestWriter(request)
      .Byte(command::kParameterBlock)
      .Byte(kScrollingTextBlock)
      .Byte(kBlockValuesFollow)
      .Byte(row)
      .Byte(seconds)
      .Byte(static_cast<uint32_t>(taken.size() + 1))  // the padded text's length less 20
      .Byte(0)
      .Bytes(taken)
      .Repeat(' ', kScrollingTextPadding)
      .Byte(0)
      .length();
}

uint8_t PutScrollingTextClear(RequestBufferArea& request) {
  return RequestWriter(request)
      .Byte(command::kParameterBlock)
      .Byte(kScrollingTextBlock)
      .Byte(kBlockCleared)
      .length();
}

// The calibration value goes out most significant byte first, unlike the other 16-bit fields here:
// 0x1234 is sent as 12 34. Bits above the low 16 are dropped.
uint8_t PutCalibration(RequestBufferArea& request, uint32_t calibration, uint8_t flags) {
  return RequestWriter(request)
      .Byte(command::kParameterBlock)
      .Byte(kCalibrationBlock)
      .Byte(kBlockValuesFollow)
      .Be16(calibration)
      .Byte(flags)
      .length();
}

// The same command as PutConfirm, with 0 instead of 1 in the first and last fields.
uint8_t PutKeypadConfirm(RequestBufferArea& request) {
  return RequestWriter(request).Byte(command::kConfirm).Byte(0).Byte(4).Byte(0).length();
}

uint8_t PutMemoryBlockWrite(RequestBufferArea& request, uint16_t address,
                            std::span<const uint8_t, kMemoryBlockSize> data) {
  return RequestWriter(request).Byte(command::kMemoryBlockWrite).Le16(address).Bytes(data).length();
}

// At most 254 data bytes fit after the command; a longer run has to be split by the caller.
uint8_t PutRs232Data(RequestBufferArea& request, std::span<const uint8_t> data) {
  return RequestWriter(request).Byte(command::kRs232Data).Bytes(data).length();
}

uint8_t PutEnterProgramming(RequestBufferArea& request) {
  return RequestWriter(request).Byte(command::kEnterProgramming).length();
}

uint8_t PutFirmwareBlock(RequestBufferArea& request, uint16_t address,
                         std::span<const uint8_t, kMemoryBlockSize> data) {
  return RequestWriter(request).Byte(command::kFirmwareBlock).Le16(address).Bytes(data).length();
}

// Keeps the 67 bytes of an ordinary firmware block: command, two of address, two of CRC and 62 of
// data. The first two bytes of `data` are therefore not sent, and the CRC must come ready from the
// caller.
uint8_t PutLastFirmwareBlock(RequestBufferArea& request, uint16_t address,
                             std::span<const uint8_t, kMemoryBlockSize> data, uint16_t crc) {
  return RequestWriter(request)
      .Byte(command::kFirmwareBlock)
      .Le16(address)
      .Le16(crc)
      .Bytes(data.subspan(2))
      .length();
}

uint8_t PutEndProgramming(RequestBufferArea& request) {
  return RequestWriter(request).Byte(command::kEndProgramming).length();
}

}  // namespace volmar
