// Every request the console sends, one function for each: each writes the
// whole request into the RequestBuffer and returns its length for Transact.
// Field values come in as the window or the procedure holds them; the layout
// on the wire is decided here only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/protocol/frame_codec.h"

namespace volmar {

inline constexpr size_t kNvramTextLength = 8;
inline constexpr size_t kMemoryBlockSize = 64;
inline constexpr size_t kScrollingTextLimit = 200;

// The terminal's clock as the PC reads it: hour 0-23, year in full.
struct ClockReading {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day = 1;
  int month = 1;
  int year = 2000;
};

// Packed BCD of the last two decimal digits: 24 becomes 0x24.
uint8_t Bcd(int value);

// Commands of the window's buttons and of the monitoring cycle.
uint8_t PutSetClock(RequestBufferArea& request, const ClockReading& now);
// A text on display row `row`.
uint8_t PutDisplayText(RequestBufferArea& request, uint8_t row, std::span<const uint8_t> text);
uint8_t PutMode(RequestBufferArea& request, bool on);
// Output bits as the terminal takes them, sent with their complement.
uint8_t PutOutputs(RequestBufferArea& request, uint8_t outputs);
uint8_t PutConfirm(RequestBufferArea& request);
uint8_t PutQuery(RequestBufferArea& request, bool type_flag);
uint8_t PutCounterPresets(RequestBufferArea& request, uint32_t encoder, uint32_t counter0,
                          uint32_t counter1);
uint8_t PutDisplayFromEeprom(RequestBufferArea& request, uint8_t row, uint8_t column,
                             uint32_t address, uint32_t length);
uint8_t PutPoll(RequestBufferArea& request);
uint8_t PutSecondPoll(RequestBufferArea& request);
uint8_t PutVersionQuery(RequestBufferArea& request);
uint8_t PutNvramRead(RequestBufferArea& request);
uint8_t PutNvramWrite(RequestBufferArea& request, std::span<const uint8_t, kNvramTextLength> text);
uint8_t PutEepromPrint(RequestBufferArea& request, uint32_t address, uint32_t length);
// At most kScrollingTextLimit bytes of `text` are taken.
uint8_t PutScrollingText(RequestBufferArea& request, uint8_t row, uint8_t seconds,
                         std::span<const uint8_t> text);
uint8_t PutScrollingTextClear(RequestBufferArea& request);
// The interface flags of the calibration request, one bit each.
inline constexpr uint8_t kCalibrationPs2 = 0x01;
inline constexpr uint8_t kCalibrationRs = 0x02;
inline constexpr uint8_t kCalibrationSent = 0x04;
inline constexpr uint8_t kCalibrationRsRow = 0x08;
// `flags`: the kCalibration bits above, or-ed.
uint8_t PutCalibration(RequestBufferArea& request, uint32_t calibration, uint8_t flags);

// Requests of the service procedures.
// The keypad test's confirm: the terminal then reports keys one by one.
uint8_t PutKeypadConfirm(RequestBufferArea& request);
uint8_t PutMemoryBlockWrite(RequestBufferArea& request, uint16_t address,
                            std::span<const uint8_t, kMemoryBlockSize> data);
// Bytes out through the terminal's RS232 port.
uint8_t PutRs232Data(RequestBufferArea& request, std::span<const uint8_t> data);
uint8_t PutEnterProgramming(RequestBufferArea& request);
uint8_t PutFirmwareBlock(RequestBufferArea& request, uint16_t address,
                         std::span<const uint8_t, kMemoryBlockSize> data);
// The last block carries the program's CRC, least significant byte first, in
// place of its first two bytes.
uint8_t PutLastFirmwareBlock(RequestBufferArea& request, uint16_t address,
                             std::span<const uint8_t, kMemoryBlockSize> data, uint16_t crc);
uint8_t PutEndProgramming(RequestBufferArea& request);

}  // namespace volmar
